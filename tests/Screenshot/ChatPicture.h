#pragma once

#include "Screenshot/ChatTranscript.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

namespace talmora::test {

// A phone chat screenshot drawn for tests: status bar, contact name, a time line, the bubbles
// (them on the left, me on the right, long texts wrapped), a delivery line under the last
// bubble of mine, and the composer bar at the bottom.
struct ChatPicture
{
    enum class Theme
    {
        light,
        dark
    };

    QList<ChatTranscript::Message> messages;
    Theme theme = Theme::light;
    QSize size{1170, 2532};

    QImage draw() const;
};

// A picture with no chat in it: centred lines of text across the page, as a document has,
// and one line at the left margin below them.
QImage drawDocument(const QStringList &centredLines, const QString &leftLine,
                    QSize size = {1170, 2532});

// The conversation the desktop tests show in a chat window and capture: two messages from Ada,
// one reply, drawn at the size.
QImage chatWithAda(QSize size);

// The image as bytes in a format Qt writes ("PNG", "JPEG").
QByteArray encoded(const QImage &image, const char *format = "PNG");

} // namespace talmora::test
