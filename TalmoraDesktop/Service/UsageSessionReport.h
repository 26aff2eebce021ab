#pragma once

#include "Service/ProxyClient.h"

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>

namespace talmora {

// What one speech session used, reported to the service when it ends.
struct UsageSessionReport
{
    // Milliseconds the session ran.
    qint64 durationMs = 0;
    // Name of the speech engine used.
    QString sttEngine;
    std::optional<QString> admissionId;
    // Audio seconds the provider billed.
    std::optional<double> providerAudioSeconds;

    QJsonObject toJson() const;
};

// The usage report of one speech session. A session can end more than once (a finish
// delivery and a later cancel both report), yet the service hears of it at most once.
class UsageReportOnce
{
public:
    bool isSent() const { return m_sent; }

    // POST "v1/usage/session" without the consent check, the first time only; later calls
    // send nothing and give nothing. The reply's "ok" is not examined.
    QCoro::Task<std::optional<std::expected<OkResponse, ProxyFailure>>>
    send(ProxyClient &proxy, UsageSessionReport report);

private:
    bool m_sent = false;
};

} // namespace talmora
