/*
 * Holds the model's fixed user-facing sentences as compile-time views, which its methods choose by
 * the state they find and turn into a QString when they report or publish one. The constants are
 * inline, so several sources can include this header and still share one definition of each. A
 * view is Latin-1, one byte a character, so wording with characters outside that set needs another
 * string type.
 */
#pragma once

#include <QLatin1StringView>

// The model's status and account lines, as the user reads them.
namespace talmora {

// Why a text over maxDraftLength cannot be archived, said of the draft that holds it.
inline constexpr QLatin1StringView tooLongForHistoryText{
    "this draft is too long to save in history. copy it and shorten it before replacing or "
    "clearing it."};

// Reported by openTransformForSelection when an operation is still under way, before it touches
// the captured target.
inline constexpr QLatin1StringView busyText{"finish or cancel the current operation first."};
inline constexpr QLatin1StringView selectionImportedText{
    "selected text imported. nothing has been sent."};
inline constexpr QLatin1StringView noSelectionText{
    "select text in the other app, or import clipboard text."};
inline constexpr QLatin1StringView clipboardImportedText{
    "clipboard text imported. nothing has been sent."};
inline constexpr QLatin1StringView emptyClipboardText{"the clipboard has no text."};
inline constexpr QLatin1StringView copiedText{"copied."};
inline constexpr QLatin1StringView copyFailedText{
    "copy failed. select the draft text and copy it manually."};
// The same view under a second name, so an edit to the history wording changes both.
inline constexpr QLatin1StringView draftTooLongToReplaceText = tooLongForHistoryText;
// The limit is written into the sentence, not taken from a constant, so a changed limit needs this
// wording changed by hand.
inline constexpr QLatin1StringView draftOverLimitText{
    "this draft exceeds local storage's 100,000-character limit. copy it before closing, then "
    "shorten it to save."};
inline constexpr QLatin1StringView accountChangeFailedText{
    "account change failed. your previous sign-in is unchanged. free device storage and try "
    "again."};
// readinessText gives this for a session that exists but has no user id, a different state from
// being signed out.
inline constexpr QLatin1StringView verifyAccountText{
    "connect and sign in again to verify your account before opening saved content."};
inline constexpr QLatin1StringView signedInText{
    "signed in. rewrites use your existing account limits."};
inline constexpr QLatin1StringView signedInUnsavedText{
    "signed in for this run, but the keyring could not save the session. you will need to "
    "sign in again after quitting."};
inline constexpr QLatin1StringView signedOutText{"signed out."};
// The keyring item is spelled out because the user has to find it by that name; renaming the
// stored item means changing this text too.
inline constexpr QLatin1StringView signedOutKeychainText{
    "signed out. the keyring could not remove the stored token, so this computer will ignore "
    "it. remove the keyring item com.kelvanor.talmora.mac (auth.session) in your desktop's "
    "password manager (Passwords and Keys) to erase it."};
inline constexpr QLatin1StringView accountDeletedText{
    "account deleted. its data is removed from this computer and from talmora's service."};
inline constexpr QLatin1StringView resetSentText{
    "if that email has a talmora account, a reset link is on its way."};
inline constexpr QLatin1StringView meetingNotSavedText{
    "the meeting could not be saved. your account is unchanged."};
inline constexpr QLatin1StringView appleSignedInText{"signed in with Apple."};
inline constexpr QLatin1StringView appleSignedInUnsavedText{
    "signed in for now. the keyring could not save the session; sign in again after "
    "relaunch."};
inline constexpr QLatin1StringView appleLinkedText{"Apple linked to this account."};
inline constexpr QLatin1StringView onlineSpeechNoticeText{
    "online speech needs your permission to send audio to OpenAI. review speech in "
    "settings."};
inline constexpr QLatin1StringView screenshotReplyNoticeText{
    "screenshot replies need a signed-in account and a chosen image. sign in, pick a "
    "screenshot, then generate."};
// runTransform uses this for three cases: an operation is running, the permission epoch has moved
// on, or the draft no longer equals the session's source.
inline constexpr QLatin1StringView sourceChangedText{
    "the source changed. close this panel and start again."};
inline constexpr QLatin1StringView saveMeetingFirstText{
    "save or discard the meeting before signing out."};
inline constexpr QLatin1StringView meetingKeptText{
    "the meeting could not be saved. you are still signed in."};

} // namespace talmora
