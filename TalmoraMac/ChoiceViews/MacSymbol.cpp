/*
 * Turns a symbol name into an icon: a fixed table gives a desktop theme name, and where the table
 * or the theme has nothing to offer, drawSymbol() paints the symbol on a transparent pixmap. The
 * drawing takes its ink from the application palette at the time of the call, so an icon made
 * earlier keeps its old colour after a palette change.
 */
#include "ChoiceViews/MacSymbol.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// The freedesktop names closest in meaning.
const QHash<QString, QString> &themeNames()
{
    static const QHash<QString, QString> names{
        {u"checkmark"_s, u"object-select"_s},         {u"globe"_s, u"globe"_s},
        {u"arrow.uturn.backward"_s, u"edit-undo"_s},  {u"stop.fill"_s, u"media-playback-stop"_s},
        {u"waveform"_s, u"audio-input-microphone"_s}, {u"slider.horizontal.3"_s, u"configure"_s},
        {u"textformat"_s, u"format-text-bold"_s},
    };
    return names;
}

// A line drawing of the symbol on a 16-point square; a dot for symbols we do not draw.
void drawSymbol(QPainter &painter, const QString &name)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (name == "checkmark"_L1) {
        painter.drawPolyline(QPolygonF({{3, 8.5}, {6.5, 12}, {13, 4.5}}));
    } else if (name == "globe"_L1) {
        painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        painter.drawEllipse(QRectF(5.5, 2.5, 5, 11));
        painter.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
    } else if (name == "arrow.uturn.backward"_L1) {
        QPainterPath path(QPointF(4, 6));
        path.lineTo(10, 6);
        // The arc starts at 90 degrees, the top of its box at (10, 6), where the line has just
        // ended. The -180 sweeps clockwise round the right side to (10, 12), where the next line
        // starts.
        path.arcTo(QRectF(7, 6, 6, 6), 90, -180);
        path.lineTo(6, 12);
        painter.drawPath(path);
        painter.drawPolyline(QPolygonF({{6.5, 3.5}, {4, 6}, {6.5, 8.5}}));
    } else if (name == "stop.fill"_L1) {
        painter.setBrush(ink);
        painter.drawRoundedRect(QRectF(4, 4, 8, 8), 1.5, 1.5);
    } else if (name == "waveform"_L1) {
        const double heights[] = {4, 9, 12, 7, 10, 5};
        for (int bar = 0; bar < 6; ++bar) {
            // Six bars run from x 2.5 to 2.5 + 5 * 2.2 = 13.5, each centred on y 8; the tallest,
            // 12, spans y 2 to 14.
            const double x = 2.5 + bar * 2.2;
            painter.drawLine(QPointF(x, 8 - heights[bar] / 2), QPointF(x, 8 + heights[bar] / 2));
        }
    } else if (name == "slider.horizontal.3"_L1) {
        for (const double y : {4.0, 8.0, 12.0})
            painter.drawLine(QPointF(2.5, y), QPointF(13.5, y));
        painter.setBrush(ink);
        painter.drawEllipse(QPointF(10, 4), 1.6, 1.6);
        painter.drawEllipse(QPointF(5, 8), 1.6, 1.6);
        painter.drawEllipse(QPointF(11, 12), 1.6, 1.6);
    } else {
        painter.setBrush(ink);
        painter.drawEllipse(QPointF(8, 8), 2.5, 2.5);
    }
}

} // namespace

QIcon macSymbol(const QString &symbolName)
{
    // A name that is not in the table gives an empty string, which skips the theme and goes on to
    // the drawing.
    const QString themeName = themeNames().value(symbolName);
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    QPixmap pixmap(32, 32);
    // 32 pixels at a ratio of 2 make the 16-point square drawSymbol() draws on. The ratio has to
    // be set before the painter starts, or the drawing would fill only a quarter of the pixmap.
    pixmap.setDevicePixelRatio(2);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawSymbol(painter, symbolName);
    painter.end();
    return QIcon(pixmap);
}

} // namespace talmora
