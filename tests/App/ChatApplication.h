#pragma once

#include "support/DesktopX11.h"

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

namespace talmora::test {

// Another application's chat window for the screenshot reply tests: the drawn chat with Ada
// standing where the program's windows leave it clear, open until this object goes.
class ChatApplication
{
public:
    static constexpr QRect frame{880, 80, 360, 640};

    ChatApplication() = default;
    ~ChatApplication();
    ChatApplication(const ChatApplication &) = delete;
    ChatApplication &operator=(const ChatApplication &) = delete;

    // Starts the window and waits until it shows; false when it does not.
    bool start(int timeoutMs);
    // Brings the window to the front, unobscured, as the program captures it.
    bool bringToFront(int timeoutMs) const;
    // How the program's window list names it: the application, then the window's title.
    static QString listedName();
    // The picture of a "data:image/jpeg;base64," URL, as the service receives an image; a
    // null image for any other text.
    static QImage fromJpegDataUrl(const QString &dataUrl);
    // Whether the picture is the window's, as a JPEG of it may differ.
    static ::testing::AssertionResult isWindowPicture(const QImage &picture);

private:
    QProcess m_process;
    std::optional<X11Window> m_window;
};

} // namespace talmora::test
