#pragma once

#include "Writing/VoiceRecovery.h"
#include "WritingChoices/DictionaryEntry.h"
#include "WritingChoices/TextSnippet.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <optional>
#include <variant>

namespace talmora {

// Which preparation steps run on a transcript.
struct DraftPolicy
{
    bool expandsSnippets = false;
    bool cleansFillers = false;
    bool appliesDictionary = false;

    // Dictation.
    static const DraftPolicy full;
    static const DraftPolicy withoutSnippets;
    // Rewrites of selected text, voice commands and screenshot replies.
    static const DraftPolicy passthrough;

    friend bool operator==(const DraftPolicy &, const DraftPolicy &) = default;
};

inline constexpr DraftPolicy DraftPolicy::full{true, true, true};
inline constexpr DraftPolicy DraftPolicy::withoutSnippets{false, true, true};
inline constexpr DraftPolicy DraftPolicy::passthrough{false, false, false};

struct PreparedText
{
    QString text;
    // A snippet replaced the whole text, which must be used exactly as stored.
    bool isExactText = false;

    friend bool operator==(const PreparedText &, const PreparedText &) = default;
};

struct Draft
{
    QString text;
    bool isExactText = false;
    // The text came from the rewrite function.
    bool usedModel = false;

    friend bool operator==(const Draft &, const Draft &) = default;
};

struct DraftRequest
{
    QString source;
    DraftPolicy policy;
    // The style instructions; absent means no rewrite.
    std::optional<QString> instructions;
    // Passed through to the rewrite.
    std::optional<QString> context;
    QList<DictionaryEntry> entries;
    QList<TextSnippet> snippets;
};

enum class DraftFailure
{
    empty,
    sourceTooLong,
    instructionsTooLong
};
QString message(DraftFailure failure);

// A draft fails with one of ours or with the rewrite function's own failure, unchanged.
template <typename RewriteError>
using DraftError = std::variant<DraftFailure, EmptyDraftError, RewriteError>;

// Rewrites the prepared text with the instructions and the optional context.
template <typename RewriteError>
using RewriteFunction = std::function<QCoro::Task<std::expected<QString, RewriteError>>(
    QString text, QString instructions, std::optional<QString> context)>;

// Turns a finished transcript into the user's text: trim, whole-text snippet, filler clean-up
// with protected literals, personal dictionary; then, with style instructions, the rewrite.
namespace DraftPipeline {

// Longest prepared text and longest instructions sent to a rewrite, in UTF-16 units.
inline constexpr qsizetype maxSourceLength = 20'000;
inline constexpr qsizetype maxInstructionsLength = 8'000;

std::expected<PreparedText, DraftFailure> prepare(const QString &source, const DraftPolicy &policy,
                                                  const QList<DictionaryEntry> &entries,
                                                  const QList<TextSnippet> &snippets);

// Source first: a text over its limit is reported even when the instructions are too.
std::expected<void, DraftFailure> validateLengths(const QString &source,
                                                  const QString &instructions);

// The rewrite's reply with the dictionary applied again, trimmed; whitespace alone fails.
std::expected<Draft, EmptyDraftError> finishModelText(const QString &text,
                                                      const DraftPolicy &policy,
                                                      const QList<DictionaryEntry> &entries);

template <typename RewriteError>
QCoro::Task<std::expected<Draft, DraftError<RewriteError>>>
draft(DraftRequest request, RewriteFunction<RewriteError> rewrite)
{
    using Error = DraftError<RewriteError>;
    const std::expected<PreparedText, DraftFailure> prepared =
        prepare(request.source, request.policy, request.entries, request.snippets);
    if (!prepared)
        co_return std::unexpected(Error(std::in_place_index<0>, prepared.error()));
    if (prepared->isExactText)
        co_return Draft{prepared->text, true, false};
    if (!request.instructions)
        co_return Draft{prepared->text, false, false};
    const std::expected<void, DraftFailure> valid =
        validateLengths(prepared->text, *request.instructions);
    if (!valid)
        co_return std::unexpected(Error(std::in_place_index<0>, valid.error()));

    const std::expected<QString, RewriteError> reply =
        co_await rewrite(prepared->text, *request.instructions, request.context);
    if (!reply)
        co_return std::unexpected(Error(std::in_place_index<2>, reply.error()));
    const std::expected<Draft, EmptyDraftError> finished =
        finishModelText(*reply, request.policy, request.entries);
    if (!finished)
        co_return std::unexpected(Error(std::in_place_index<1>, finished.error()));
    co_return *finished;
}

} // namespace DraftPipeline

} // namespace talmora
