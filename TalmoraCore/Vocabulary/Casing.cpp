/*
 * Converts Casing values to and from their raw strings and gives each one's descriptive text, by
 * lookup in two constant tables.
 */
#include "Vocabulary/Casing.h"

#include "Vocabulary/RawValue.h"

namespace talmora {

namespace {
// m_value is the index into both tables, so their entries must keep the same order as the values
// of Casing.
constexpr std::array<QStringView, 3> kCasingRawValues{u"normal", u"lowercase", u"uppercase"};
constexpr std::array<QStringView, 3> kDetails{u"normal case. capitals where they belong.",
                                              u"lowercase. no capitals.",
                                              u"uppercase. all capitals."};
} // namespace

QString Casing::toRaw() const
{
    return kCasingRawValues[m_value].toString();
}

std::optional<Casing> Casing::fromRaw(QStringView text)
{
    return raw::caseOf<Casing>(kCasingRawValues, text);
}

QList<Casing> Casing::allCases()
{
    return raw::allCases<Casing, kCasingRawValues.size()>();
}

QString Casing::detail() const
{
    return kDetails[m_value].toString();
}

} // namespace talmora
