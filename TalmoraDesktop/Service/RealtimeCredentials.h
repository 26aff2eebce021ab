#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace talmora {

// Which credential a speech start needs: the recognition languages and the transcription
// prompt, and the cache key made of both.
struct RealtimeTokenKey
{
    // The languages joined with "+", a line feed, then the prompt (nothing without one).
    QString key;
    QStringList languages;
    std::optional<QString> prompt;

    static RealtimeTokenKey make(QStringList languages, std::optional<QString> prompt);

    friend bool operator==(const RealtimeTokenKey &, const RealtimeTokenKey &) = default;
};

// Body of POST "v1/realtime/token".
struct RealtimeTokenRequest
{
    QStringList languages;
    std::optional<QString> prompt;
    QString attemptId;

    QJsonObject toJson() const;
};

// The service's answer to a credential request.
struct RealtimeTokenResponse
{
    QString value;
    // Seconds since 1 January 1970, fractional allowed.
    double expires_at = 0;
    std::optional<QString> leaseId;
    // Absent counts as true.
    std::optional<bool> fresh;
    std::optional<QString> admissionId;

    static std::optional<RealtimeTokenResponse> fromJson(const QJsonObject &object);
};

// Body of POST "v1/realtime/admit".
struct RealtimeAdmitRequest
{
    QString leaseId;
    QString attemptId;

    QJsonObject toJson() const;
};

struct RealtimeAdmitResponse
{
    QString admissionId;

    static std::optional<RealtimeAdmitResponse> fromJson(const QJsonObject &object);
};

} // namespace talmora
