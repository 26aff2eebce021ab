/*
 * Works out the install channel from the store receipt and writes it into a request header.
 * applyHeader() asks current(), which passes the shared Installation to detectCurrent(), and
 * classify() makes the decision from plain values.
 */
#include "Shared/ClientSource.h"

#include "Installation.h"
#include "Vocabulary/RawValue.h"

#include <QNetworkRequest>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {
// Indexed by the enumerators of Value, so both lists must keep the same order.
constexpr std::array<QStringView, 5> kClientSourceRawValues{u"app_store", u"testflight",
                                                            u"development", u"direct", u"unknown"};
} // namespace

QString ClientSource::toRaw() const
{
    return kClientSourceRawValues[m_value].toString();
}

std::optional<ClientSource> ClientSource::fromRaw(QStringView text)
{
    return raw::caseOf<ClientSource>(kClientSourceRawValues, text);
}

ClientSource ClientSource::current()
{
    return detectCurrent(Installation::shared());
}

ClientSource ClientSource::detectCurrent(const Installation &installation)
{
    const std::optional<Installation::Receipt> receipt = installation.storeReceipt();
    if (!receipt)
        return direct;
    // With the fallback set, an unfamiliar receipt name gives direct, so this path never yields
    // unknown.
    return classify(receipt->fileName, receipt->exists, true);
}

ClientSource ClientSource::classify(const std::optional<QString> &receiptName, bool receiptExists,
                                    bool fallbackToDirect)
{
    // The sandbox name is enough by itself, whereas "receipt" also needs the file to exist: a
    // missing "receipt" falls through to the fallback.
    if (receiptName == u"sandboxReceipt"_s)
        return testFlight;
    if (receiptName == u"receipt"_s && receiptExists)
        return appStore;
    return fallbackToDirect ? direct : unknown;
}

void ClientSource::applyHeader(QNetworkRequest &request)
{
    request.setRawHeader("X-Talmora-Source", current().toRaw().toLatin1());
}

} // namespace talmora
