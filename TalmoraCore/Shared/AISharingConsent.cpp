/*
 * Turns a consent refusal into a readable sentence or a hash, and hands out the two policy links.
 */
#include "Shared/AISharingConsent.h"

#include <QHashFunctions>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

QString message(const AIConsentError &error)
{
    using enum AIConsentError::Kind;
    switch (error.kind) {
    case sharingRequired:
        return u"allow OpenAI sharing in talmora → Settings → privacy first."_s;
    case screenshotRequired:
        return u"allow screenshot replies in talmora → Settings → privacy first."_s;
    }
    // Reached only when kind holds a number outside the two enumerators; the message is then a
    // null QString.
    return {};
}

std::size_t qHash(const AIConsentError &error, std::size_t seed) noexcept
{
    // The leading :: is needed, since an unqualified call here would find talmora's own overloads
    // and not Qt's one for int.
    return ::qHash(static_cast<int>(error.kind), seed);
}

namespace AISharingConsent {

QUrl privacyURL()
{
    static const QUrl url(u"https://talmora.app/privacy"_s);
    return url;
}

QUrl termsURL()
{
    static const QUrl url(u"https://talmora.app/terms"_s);
    return url;
}

} // namespace AISharingConsent

} // namespace talmora
