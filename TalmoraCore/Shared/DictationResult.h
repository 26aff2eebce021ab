#pragma once

#include "Vocabulary/Casing.h"
#include "Vocabulary/DictationContext.h"
#include "WritingChoices/DictationProcessingMode.h"
#include "WritingChoices/DictationWritingSnapshot.h"
#include "WritingChoices/PunctuationStyle.h"
#include "WritingChoices/ReplyIntent.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace talmora {

// The record of one finished dictation, rewrite or reply: the history item of the whole system
// and the result handed to the companion apps.
struct DictationResult
{
    // Where the text came from, stored by its raw value.
    class Source
    {
    public:
        enum Value
        {
            keyboard,
            app,
            clipboard,
            restyle,
            screenshot,
            saved
        };

        Source() = default;
        constexpr Source(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

        QString toRaw() const;
        static std::optional<Source> fromRaw(QStringView text);
        static QList<Source> allCases();

    private:
        Value m_value = keyboard;
    };

    // The required fields; every optional field starts absent and is set by the creator.
    DictationResult(QString id, QString modeID, QString rawTranscript, QString text,
                    QDateTime createdAt, Source source);

    std::optional<QString> originPlatform;
    std::optional<QString> operationKind;
    QString id;
    // Id of the tone in force.
    QString modeID;
    // The words as recognised, before clean-up or rewrite; may be empty.
    QString rawTranscript;
    QString text;
    QDateTime createdAt;
    Source source;
    std::optional<QString> sttEngine;
    // Set by the companion apps; stored and passed on unchanged.
    std::optional<qint64> latencyMs;
    std::optional<qint64> recordingDurationMs;
    // Id of the format.
    std::optional<QString> shape;
    // Raw values of the polish level, the reply intent, the casing and the punctuation style.
    std::optional<QString> polish;
    std::optional<QString> intent;
    std::optional<QString> casing;
    std::optional<QString> punctuation;
    // Set by the companion apps; stored and passed on unchanged.
    std::optional<bool> isExactText;
    std::optional<qint64> transcriptMs;
    std::optional<QString> rewrite;

    // The stored casing when it is one of the three raw values; otherwise lowercase for the
    // retired tone "cool", which wrote in lower case, and normal for any other tone.
    Casing resolvedCasing() const;
    // The stored punctuation when it is one of the two raw values; otherwise what the stored
    // casing implies (minimal for lowercase, standard for normal and uppercase); otherwise the
    // tone rule again: minimal for "cool", standard for any other tone.
    PunctuationStyle resolvedPunctuation() const;

    // Absent optional fields are left out; the date is ISO-8601 text.
    QJsonObject toJson() const;
    static std::optional<DictationResult> fromJson(const QJsonObject &object);

    friend bool operator==(const DictationResult &, const DictationResult &) = default;
};

// An instruction to the dictation engine with the writing choices and context to use, passed
// between the processes that share this core.
struct DictationCommand
{
    // What the engine is asked to do, stored by its raw value.
    class Kind
    {
    public:
        enum Value
        {
            start,
            stop,
            cancel,
            replyScreenshot
        };

        Kind() = default;
        constexpr Kind(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

        QString toRaw() const;
        static std::optional<Kind> fromRaw(QStringView text);
        static QList<Kind> allCases();

    private:
        Value m_value = start;
    };

    DictationCommand(QString id, Kind kind, QString modeID,
                     std::optional<DictationProcessingMode> processing,
                     std::optional<DictationWritingSnapshot> writing,
                     std::optional<DictationResult::Source> sourceHint,
                     std::optional<DictationContext> context, std::optional<QString> imagePath,
                     std::optional<ReplyIntent> intent, QDateTime issuedAt);

    QString id;
    Kind kind;
    // Id of the tone to use.
    QString modeID;
    std::optional<DictationProcessingMode> processing;
    std::optional<DictationWritingSnapshot> writing;
    // The source that the resulting record is to carry.
    std::optional<DictationResult::Source> sourceHint;
    std::optional<DictationContext> context;
    // File path of an image that goes with the command.
    std::optional<QString> imagePath;
    // The reply intent of a screenshot reply.
    std::optional<ReplyIntent> intent;
    QDateTime issuedAt;

    // Whether a path is present; an empty path still counts.
    bool hasImage() const;

    // Absent optional fields are left out; the date is ISO-8601 text.
    QJsonObject toJson() const;
    static std::optional<DictationCommand> fromJson(const QJsonObject &object);

    friend bool operator==(const DictationCommand &, const DictationCommand &) = default;
};

} // namespace talmora
