#include "Service/UsageSessionReport.h"

#include "Codec/JsonCodec.h"

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

QJsonObject UsageSessionReport::toJson() const
{
    QJsonObject object{{"durationMs"_L1, durationMs}, {"sttEngine"_L1, sttEngine}};
    json::insertOptional(object, "admissionId"_L1, admissionId);
    json::insertOptional(object, "providerAudioSeconds"_L1, providerAudioSeconds);
    return object;
}

QCoro::Task<std::optional<std::expected<OkResponse, ProxyFailure>>>
UsageReportOnce::send(ProxyClient &proxy, UsageSessionReport report)
{
    // Marked before the request goes out, so an ending that arrives meanwhile sends nothing.
    if (std::exchange(m_sent, true))
        co_return std::nullopt;
    co_return co_await proxy.post<OkResponse>(u"v1/usage/session"_s, report, false);
}

} // namespace talmora
