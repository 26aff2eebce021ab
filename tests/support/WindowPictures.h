#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QWidget>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace talmora::test {

// The application palette of a light or a dark desktop, as the windows' pictures are drawn on.
inline QPalette appearancePalette(const QPalette &base, bool dark)
{
    QPalette palette = base;
    palette.setColor(QPalette::Window, dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEA));
    palette.setColor(QPalette::WindowText,
                     dark ? QColor(0xF4, 0xF3, 0xEE) : QColor(0x05, 0x05, 0x05));
    palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
    return palette;
}

// The style's standard palette of a light desktop, or that of a near-black dark desktop: its
// windows, fields and buttons.
inline QPalette desktopPalette(bool dark)
{
    QPalette palette = QApplication::style()->standardPalette();
    if (!dark)
        return palette;
    palette.setColor(QPalette::Window, QColor(0x050505));
    palette.setColor(QPalette::WindowText, QColor(0xF4F3EE));
    palette.setColor(QPalette::Base, QColor(0x0F0F0E));
    palette.setColor(QPalette::Text, QColor(0xF4F3EE));
    palette.setColor(QPalette::Button, QColor(0x1A1A19));
    palette.setColor(QPalette::ButtonText, QColor(0xF4F3EE));
    return palette;
}

// The folder where scripts/pictures collects every window's pictures for a person to look at;
// none in the suite, which only checks what the pictures would show.
inline std::optional<QString> picturesFolder(const QString &area)
{
    const QString root = qEnvironmentVariable("TALMORA_PICTURES_DIR");
    if (root.isEmpty())
        return std::nullopt;
    const QString folder = root + u'/' + area;
    QDir().mkpath(folder);
    return folder;
}

// The widget as the screen would show it (at twice the pixels), on `backdrop`.
inline QImage drawnImage(QWidget &widget, const QColor &backdrop)
{
    // What the window shows once the event loop has laid it out: a nested layout's request
    // reaches the layout above it only on a later pass.
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::processEvents();
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(backdrop);
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The colour drawn at a point of a picture made by drawnImage, in the widget's coordinates.
inline QColor colourAt(const QImage &image, QPoint point)
{
    return image.pixelColor(point * 2);
}

// Whether two colours look the same (within a step of rounding per channel).
inline bool sameColour(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

// Which pixels pixelsNear counts: all, or only those drawn fully opaque. A widget's own grab
// leaves what it did not draw clear, and a clear pixel reads as black: counting only opaque ones
// keeps a dark ink from matching the empty corners.
enum class Coverage
{
    any,
    opaque
};

// How many pixels of a picture are near a colour (less than `within` apart in each channel):
// text drawn in that colour leaves some, a placeholder drawn in another leaves none.
inline int pixelsNear(const QImage &image, const QColor &colour, int within = 24,
                      Coverage coverage = Coverage::any)
{
    int near = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            near += (coverage == Coverage::any || pixel.alpha() == 255) &&
                    std::abs(pixel.red() - colour.red()) < within &&
                    std::abs(pixel.green() - colour.green()) < within &&
                    std::abs(pixel.blue() - colour.blue()) < within;
        }
    }
    return near;
}

// The texts a user sees cut short: a plain label whose one line is wider than the label, or
// whose wrapped lines need more height than it has; a button squeezed below the width its
// title needs. Labels of our own kinds that shorten their text with "…" on purpose are not
// plain labels and are left alone.
inline QStringList cutTexts(const QWidget &root)
{
    QStringList cut;
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        if (label->metaObject() != &QLabel::staticMetaObject || !label->isVisibleTo(&root) ||
            label->text().isEmpty() || label->textFormat() == Qt::RichText)
            continue;
        const QRect box = label->contentsRect();
        const int margin = 2 * label->margin() + 2 * label->indent();
        // A text of several lines is as wide as its widest line.
        const bool tooNarrow =
            !label->wordWrap() &&
            label->fontMetrics().size(0, label->text()).width() > box.width() - margin + 1;
        const bool tooShort =
            label->wordWrap() && label->heightForWidth(label->width()) > label->height() + 1;
        if (tooNarrow || tooShort)
            cut.append(label->objectName() + QStringLiteral(": ") + label->text());
    }
    for (const QAbstractButton *button : root.findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(&root) || button->text().isEmpty())
            continue;
        if (button->width() < button->minimumSizeHint().width())
            cut.append(button->objectName() + QStringLiteral(": ") + button->text());
    }
    return cut;
}

// The relative luminance of a colour (WCAG), for contrast.
inline double luminance(const QColor &colour)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

inline double contrast(const QColor &a, const QColor &b)
{
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// The texts a user can hardly read in a picture made by drawnImage: a plain label whose ink is
// too close to the colours drawn along its top edge (where the text's line leaves room above
// the letters), as dark text left on a dark page. The best of three points counts, so that a
// drawn line crossing one of them does not pass for the background.
inline QStringList faintTexts(const QWidget &root, const QImage &image)
{
    QStringList faint;
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        if (label->metaObject() != &QLabel::staticMetaObject || !label->isVisibleTo(&root) ||
            label->text().trimmed().isEmpty() || label->textFormat() == Qt::RichText ||
            label->width() < 2 || label->height() < 2)
            continue;
        const QPalette::ColorGroup group =
            label->isEnabled() ? QPalette::Active : QPalette::Disabled;
        const QColor ink = label->palette().color(group, label->foregroundRole());
        const QRect box = label->contentsRect();
        double best = 0;
        for (const QPoint point :
             {box.topLeft(), QPoint(box.center().x(), box.top()), box.topRight()}) {
            const QPoint place = label->mapTo(&root, point);
            if (root.rect().contains(place))
                best = std::max(best, contrast(ink, colourAt(image, place)));
        }
        if (best > 0 && best < 1.8)
            faint.append(label->objectName() + QStringLiteral(": ") + label->text());
    }
    return faint;
}

// Saves the picture as <name>.png in the area's pictures folder, when scripts/pictures asks.
inline void keepPicture(const QImage &image, const QString &area, const QString &name)
{
    if (const std::optional<QString> folder = picturesFolder(area)) {
        EXPECT_TRUE(image.save(*folder + u'/' + name + QStringLiteral(".png")))
            << name.toStdString();
    }
}

} // namespace talmora::test
