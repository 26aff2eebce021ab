#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <optional>

class QNetworkRequest;

namespace talmora {

class Installation;

// The channel through which the running copy was installed; its raw value is the wire form of
// the header "X-Talmora-Source".
class ClientSource
{
public:
    enum Value
    {
        appStore,
        testFlight,
        development,
        direct,
        unknown
    };

    constexpr ClientSource(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString toRaw() const;
    // Exactly one of the five raw values, case-sensitive; absent for any other text.
    static std::optional<ClientSource> fromRaw(QStringView text);

    // The running client's source, worked out anew on every read.
    static ClientSource current();
    // The store receipt decides; without one the copy was installed directly. Never
    // development, whatever the build.
    static ClientSource detectCurrent(const Installation &installation);
    // The receipt's file name and presence decide; the fallback is direct when
    // fallbackToDirect is set, unknown otherwise.
    static ClientSource classify(const std::optional<QString> &receiptName, bool receiptExists,
                                 bool fallbackToDirect);
    // Sets "X-Talmora-Source" to the current source, replacing any earlier value.
    static void applyHeader(QNetworkRequest &request);

    friend size_t qHash(ClientSource source, size_t seed = 0) noexcept
    {
        return qHash(source.toRaw(), seed);
    }

private:
    Value m_value;
};

} // namespace talmora
