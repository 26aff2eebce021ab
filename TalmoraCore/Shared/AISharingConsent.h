/*
 * Pairs a small hashable error type with compile-time disclosure texts: a short and a long form
 * for AI sharing and for screenshot replies, and a long form for account sync. The error carries
 * just its kind, from which its message and its hash are derived. The texts are views over string
 * literals, so they stay valid for the whole run of the program.
 */
#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QUrl>

#include <cstddef>

namespace talmora {

// Why a request that carries user content was refused.
struct AIConsentError
{
    enum class Kind
    {
        sharingRequired,
        screenshotRequired
    };

    // A default-constructed error means sharingRequired, not "no error", so success has to be
    // expressed outside this type.
    Kind kind = Kind::sharingRequired;

    friend bool operator==(const AIConsentError &, const AIConsentError &) = default;
};

QString message(const AIConsentError &error);
std::size_t qHash(const AIConsentError &error, std::size_t seed = 0) noexcept;

// The disclosure texts and links of the consent screens.
namespace AISharingConsent {

// The consent version the user must have agreed to; any other stored number is no consent.
inline constexpr int currentVersion = 2;

QUrl privacyURL();
QUrl termsURL();

// Adjacent literals are joined without a separator, so a piece that ends between two words must
// keep its trailing space. The view reads one byte as one character, so the wording has to stay
// within Latin-1; a curly quote saved as UTF-8 would show up as several characters.
inline constexpr QLatin1StringView summary{
    "talmora sends your transcripts, chosen text, nearby context and writing "
    "preferences to OpenAI for drafts. Cloud speech also sends audio and dictionary "
    "hints; on-device speech keeps audio on your phone."};

inline constexpr QLatin1StringView screenshotSummary{
    "OpenAI drafts replies from chat text read on your phone, or the image when "
    "needed, along with your instructions and nearby context."};

inline constexpr QLatin1StringView details{
    "talmora sends your transcripts, text you choose to rewrite (including scratchpad "
    "drafts), nearby text for context, and style instructions through our service to "
    "OpenAI to write your draft. With cloud speech, audio goes directly to OpenAI for "
    "transcription, and dictionary words and spoken aliases may be sent as "
    "transcription hints. On-device speech keeps audio on your device, but its "
    "transcript still goes to OpenAI when you ask for a rewrite."};

inline constexpr QLatin1StringView screenshotDetails{
    "For a screenshot reply, talmora sends the chat text it reads on your phone "
    "through our service to OpenAI. If text is not enough, such as a profile or "
    "photo, it sends the image instead. Your reply instructions and nearby text for "
    "context are included. This also applies to the keyboard and Shortcuts."};

// Worded apart from the sharing texts because sync follows from being signed in, not from the
// OpenAI choice.
inline constexpr QLatin1StringView syncDetails{
    "When signed in, history (including saved transcripts), notes, dictionary, "
    "snippets, styles, formats, and scratchpad sync automatically through talmora "
    "servers. Audio and screenshots are not stored in account sync. OpenAI sharing is "
    "a separate choice; OpenAI may retain submitted data under its API policy. Delete "
    "saved content in the app to remove it across devices when they sync. Details are "
    "in our privacy policy."};

} // namespace AISharingConsent

} // namespace talmora
