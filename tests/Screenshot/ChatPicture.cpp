/*
 * Draws made-up screenshots for tests, a phone chat with speech bubbles and a plain white page of
 * text, and turns a picture into the bytes of an image file. The chat is laid out from top to
 * bottom with a running y, in measures meant for a width of 1170 that are scaled to the size asked
 * for. Words are wrapped with the metrics of the font they are drawn in, so the bubbles fit their
 * text. Fonts need a running QGuiApplication.
 */
#include "Screenshot/ChatPicture.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace talmora::test {

namespace {

// paletteFor fills these by position, so a colour added or moved here has to be added or moved in
// both of its lists.
struct Palette
{
    QColor page;
    QColor theirBubble;
    QColor theirText;
    QColor myBubble;
    QColor myText;
    QColor quiet;
    QColor field;
};

Palette paletteFor(ChatPicture::Theme theme)
{
    // Any theme other than dark gets the light colours.
    if (theme == ChatPicture::Theme::dark)
        return {QColor(0, 0, 0),
                QColor(0x26, 0x26, 0x29),
                Qt::white,
                QColor(0x0a, 0x84, 0xff),
                Qt::white,
                QColor(0x8e, 0x8e, 0x93),
                QColor(0x1c, 0x1c, 0x1e)};
    return {Qt::white,
            QColor(0xe9, 0xe9, 0xeb),
            Qt::black,
            QColor(0x0a, 0x84, 0xff),
            Qt::white,
            QColor(0x8e, 0x8e, 0x93),
            QColor(0xf2, 0xf2, 0xf7)};
}

// The size is in pixels, so the layout does not change with the resolution of the device. Where
// the font is not installed, Qt puts another in its place and the lines may break elsewhere.
QFont fontOfSize(int pixels, bool bold = false)
{
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Words laid out greedily into lines no wider than width.
QStringList wrapped(const QString &text, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    QString current;
    // Splits at spaces only and drops empty parts, so several spaces in a row count as one.
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString candidate = current.isEmpty() ? word : current + u' ' + word;
        // A word too wide for the line still gets a line of its own, as a break is made only when
        // the line already holds something. With a width of 100, a word of 60 and one of 50 go on
        // two lines.
        if (!current.isEmpty() && metrics.horizontalAdvance(candidate) > width) {
            lines.append(current);
            current = word;
        } else {
            current = candidate;
        }
    }
    // The last line has not been added yet. Text without any words gives no lines at all.
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

// Takes y as the top of the text and adds the ascent, because drawText expects the baseline. The
// painter's font must be set before the call, as it is the one measured.
void drawCentred(QPainter &painter, const QString &text, int y, int width)
{
    const QFontMetrics metrics(painter.font());
    painter.drawText((width - metrics.horizontalAdvance(text)) / 2, y + metrics.ascent(), text);
}

} // namespace

QImage ChatPicture::draw() const
{
    const Palette colours = paletteFor(theme);
    const double scale = size.width() / 1170.0;
    // Fractions are dropped. At a width of 585 the scale is 0.5, so 44 becomes 22 and 35 would
    // become 17.
    const auto px = [scale](double value) { return int(value * scale); };

    QImage image(size, QImage::Format_RGB32);
    image.fill(colours.page);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // The header is drawn on the bare page, where this colour stands out in both themes: black on
    // white or white on black.
    painter.setPen(colours.theirText);
    painter.setFont(fontOfSize(px(44), true));
    painter.drawText(px(90), px(100), u"9:41"_s);
    painter.setFont(fontOfSize(px(40), true));
    drawCentred(painter, u"Alex"_s, px(200), size.width());

    painter.setPen(colours.quiet);
    painter.setFont(fontOfSize(px(32)));
    drawCentred(painter, u"Today 9:41 AM"_s, px(380), size.width());

    const QFont bubbleFont = fontOfSize(px(46));
    const QFontMetrics metrics(bubbleFont);
    const int padX = px(34);
    const int padY = px(22);
    const int lineHeight = int(metrics.lineSpacing() * 1.1);
    int y = px(470);
    // Stays at -1 when none of the messages is mine, and then no "Delivered" is drawn.
    qsizetype lastMine = -1;
    for (qsizetype index = 0; index < messages.size(); ++index) {
        if (messages[index].speaker == ChatTranscript::Speaker::me)
            lastMine = index;
    }
    for (qsizetype index = 0; index < messages.size(); ++index) {
        const ChatTranscript::Message &message = messages[index];
        const bool mine = message.speaker == ChatTranscript::Speaker::me;
        // At the full width of 1170 a line may take up to 725 pixels, so a bubble leaves part of
        // the row free.
        const QStringList lines = wrapped(message.text, metrics, int(size.width() * 0.62));
        int textWidth = 0;
        for (const QString &line : lines)
            textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
        // My bubbles end 40 before the right edge and the others start 40 from the left. At a
        // width of 1170, text 500 wide gives a bubble of 568 that starts at 562 and ends at 1130.
        const QRect bubble(mine ? size.width() - px(40) - textWidth - 2 * padX : px(40), y,
                           textWidth + 2 * padX, int(lines.size()) * lineHeight + 2 * padY);
        QPainterPath path;
        path.addRoundedRect(bubble, px(40), px(40));
        painter.fillPath(path, mine ? colours.myBubble : colours.theirBubble);
        painter.setPen(mine ? colours.myText : colours.theirText);
        painter.setFont(bubbleFont);
        for (qsizetype line = 0; line < lines.size(); ++line)
            painter.drawText(bubble.left() + padX,
                             bubble.top() + padY + int(line) * lineHeight + metrics.ascent(),
                             lines[line]);
        y = bubble.bottom() + px(26);
        if (index == lastMine) {
            painter.setPen(colours.quiet);
            painter.setFont(fontOfSize(px(30)));
            const QString delivered = u"Delivered"_s;
            painter.drawText(size.width() - px(50) -
                                 QFontMetrics(painter.font()).horizontalAdvance(delivered),
                             y + QFontMetrics(painter.font()).ascent(), delivered);
            // Makes room for the note, so that a reply after my last message starts below it.
            y += px(60);
        }
    }

    // Placed from the bottom edge and painted after the bubbles, so it covers whatever part of a
    // long chat reaches this far down.
    const QRect field(px(150), size.height() - px(230), size.width() - px(240), px(100));
    QPainterPath fieldPath;
    fieldPath.addRoundedRect(field, px(50), px(50));
    painter.fillPath(fieldPath, colours.field);
    painter.setPen(colours.quiet);
    painter.setFont(fontOfSize(px(44)));
    painter.drawText(field.left() + px(36), field.top() + px(66), u"iMessage"_s);
    painter.setFont(fontOfSize(px(64)));
    painter.drawText(px(50), field.top() + px(74), u"+"_s);
    return image;
}

QImage drawDocument(const QStringList &centredLines, const QString &leftLine, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    // The text grows with the picture: a page 1300 wide gets letters of 50 pixels.
    painter.setFont(fontOfSize(size.width() / 26));
    const QFontMetrics metrics(painter.font());
    int y = size.height() / 5;
    for (const QString &line : centredLines) {
        drawCentred(painter, line, y, size.width());
        // Three line heights per centred line leave two of them empty before the next one and
        // before the left line.
        y += metrics.lineSpacing() * 3;
    }
    painter.drawText(size.width() / 20, y + metrics.ascent(), leftLine);
    return image;
}

QImage chatWithAda(QSize size)
{
    using Speaker = ChatTranscript::Speaker;
    // The last message is theirs, so "Delivered" stands under the middle bubble and not at the end
    // of the chat.
    return ChatPicture{{{Speaker::them, QStringLiteral("are you still coming tonight?")},
                        {Speaker::me, QStringLiteral("yes! what time works?")},
                        {Speaker::them, QStringLiteral("dinner at eight?")}},
                       ChatPicture::Theme::light,
                       size}
        .draw();
}

QByteArray encoded(const QImage &image, const char *format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The format is one of Qt's names, such as "PNG". If Qt cannot write it, the returned array is
    // empty.
    image.save(&buffer, format);
    return buffer.data();
}

} // namespace talmora::test
