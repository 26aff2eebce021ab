/*
 * Turns the credential and admission messages into JSON and back, and builds the key under which
 * ProxyClient caches a credential and shares a running request. A reply becomes a struct only if
 * its reader reports no fault.
 */
#include "Service/RealtimeCredentials.h"

#include "Codec/JsonCodec.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

RealtimeTokenKey RealtimeTokenKey::make(QStringList languages, std::optional<QString> prompt)
{
    // Built before the moves below empty its sources. Languages "en" and "de" with prompt "x" give
    // "en+de", a line feed, "x"; no prompt and an empty prompt give the same key.
    QString key = languages.join(u'+') + u'\n' + prompt.value_or(QString());
    return {std::move(key), std::move(languages), std::move(prompt)};
}

QJsonObject RealtimeTokenRequest::toJson() const
{
    QJsonObject object{{"languages"_L1, QJsonArray::fromStringList(languages)}};
    json::insertOptional(object, "prompt"_L1, prompt);
    object.insert("attemptId"_L1, attemptId);
    return object;
}

std::optional<RealtimeTokenResponse> RealtimeTokenResponse::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    RealtimeTokenResponse response;
    response.value = reader.string("value"_L1);
    response.expires_at = reader.number("expires_at"_L1);
    response.leaseId = reader.optionalString("leaseId"_L1);
    response.fresh = reader.optionalBoolean("fresh"_L1);
    response.admissionId = reader.optionalString("admissionId"_L1);
    // Asked once, after all five reads, so a partly filled response is never returned.
    if (!reader.ok())
        return std::nullopt;
    return response;
}

QJsonObject RealtimeAdmitRequest::toJson() const
{
    return {{"leaseId"_L1, leaseId}, {"attemptId"_L1, attemptId}};
}

std::optional<RealtimeAdmitResponse> RealtimeAdmitResponse::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    RealtimeAdmitResponse response{reader.string("admissionId"_L1)};
    if (!reader.ok())
        return std::nullopt;
    return response;
}

} // namespace talmora
