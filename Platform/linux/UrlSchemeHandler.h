#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <optional>

// The desktop entry that registers the program as the opener of "talmora-apple" URLs. The
// desktop starts the program with such a URL as its argument; the program hands it to the
// copy that is running with UrlCallbackChannel::forward.
namespace talmora::UrlSchemeHandler {

inline constexpr QLatin1StringView desktopFileName{
    "com.kelvanor.talmora.mac.apple-callback.desktop"};

// The entry for the program at executable; absent when the path holds a control character,
// which an entry cannot carry.
std::optional<QByteArray> desktopEntry(const QString &executable);

// The user's own applications folder: "applications" under the XDG data home.
QString applicationsFolder();

// Writes the entry into folder, made when missing; false when it cannot be written.
bool install(const QString &executable, const QString &folder = applicationsFolder());

} // namespace talmora::UrlSchemeHandler
