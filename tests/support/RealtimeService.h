#pragma once

#include "support/LocalHttpService.h"

#include <QDateTime>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <optional>

// The local service playing the realtime transcription provider and the product's credential
// calls, for the tests of the realtime client, the online session and the speech session.
namespace talmora::test::realtime {

inline const QString socketPath = QStringLiteral("/v1/realtime");
inline const QString tokenPath = QStringLiteral("/v1/realtime/token");
inline const QString admitPath = QStringLiteral("/v1/realtime/admit");
inline const QString appendType = QStringLiteral("input_audio_buffer.append");
inline const QString commitType = QStringLiteral("input_audio_buffer.commit");

inline QJsonObject event(QLatin1StringView type, QJsonObject fields = {})
{
    fields.insert(QLatin1StringView("type"), type);
    return fields;
}

inline QJsonObject created()
{
    return event(QLatin1StringView("transcription_session.created"));
}

inline QJsonObject committed(const QString &item)
{
    return event(QLatin1StringView("input_audio_buffer.committed"),
                 {{QLatin1StringView("item_id"), item}});
}

inline QJsonObject delta(const QString &item, const QString &text)
{
    return event(QLatin1StringView("conversation.item.input_audio_transcription.delta"),
                 {{QLatin1StringView("item_id"), item}, {QLatin1StringView("delta"), text}});
}

// With seconds above 0, the billed duration of the item's audio.
inline QJsonObject completed(const QString &item, const QString &transcript, double seconds = 0)
{
    QJsonObject fields{{QLatin1StringView("item_id"), item},
                       {QLatin1StringView("transcript"), transcript}};
    if (seconds > 0)
        fields.insert(QLatin1StringView("usage"),
                      QJsonObject{{QLatin1StringView("type"), QLatin1StringView("duration")},
                                  {QLatin1StringView("seconds"), seconds}});
    return event(QLatin1StringView("conversation.item.input_audio_transcription.completed"),
                 fields);
}

// With an event id, the client event the error answers.
inline QJsonObject serviceError(const QString &code, const QString &message,
                                const QString &eventId = {})
{
    QJsonObject error{{QLatin1StringView("code"), code}, {QLatin1StringView("message"), message}};
    if (!eventId.isEmpty())
        error.insert(QLatin1StringView("event_id"), eventId);
    return event(QLatin1StringView("error"), {{QLatin1StringView("error"), error}});
}

// The service's voice detection heard the speech of the item end; it commits it by itself.
inline QJsonObject speechStopped(const QString &item)
{
    return event(QLatin1StringView("input_audio_buffer.speech_stopped"),
                 {{QLatin1StringView("item_id"), item}});
}

// Every connection to the realtime path is greeted, then plays the steps.
inline void scriptSocket(LocalHttpService &service, QList<SocketStep> steps)
{
    steps.prepend(SocketStep::atOnce({created()}));
    service.scriptSocket(socketPath, std::move(steps));
}

// What the product's service answers to the credential call.
struct TokenReply
{
    QString value = QStringLiteral("ek_session_1");
    std::optional<QString> leaseId;
    std::optional<QString> admissionId;
    std::optional<bool> fresh;

    ScriptedReply reply() const
    {
        QJsonObject body{
            {QLatin1StringView("value"), value},
            {QLatin1StringView("expires_at"), QDateTime::currentSecsSinceEpoch() + 600.0}};
        if (leaseId)
            body.insert(QLatin1StringView("leaseId"), *leaseId);
        if (admissionId)
            body.insert(QLatin1StringView("admissionId"), *admissionId);
        if (fresh)
            body.insert(QLatin1StringView("fresh"), *fresh);
        return ScriptedReply::json(200, body);
    }
};

} // namespace talmora::test::realtime
