#include "Palette/PaletteKit.h"

#include "Brand/MacBrand.h"
#include "Brand/Pieces.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

using namespace Qt::Literals::StringLiterals;

namespace talmora::PaletteKit {

QColor colour(Tone tone)
{
    const MacBrand::Palette palette = MacBrand::palette();
    switch (tone) {
    case Tone::ink:
        return palette.ink;
    case Tone::muted:
        return palette.secondaryText;
    case Tone::alarm:
        return palette.alert;
    }
    return palette.ink;
}

QLabel *label(const QString &text, const QFont &font, Tone tone, bool wrap, QWidget *parent)
{
    return Pieces::label(text, font, colour(tone), wrap, parent);
}

void paint(QLabel &label, Tone tone)
{
    Pieces::setColour(label, colour(tone));
}

QList<MacTransformAction> chipOrder()
{
    QList<MacTransformAction> order = MacTransformAction::allCases();
    order.removeAll(MacTransformAction::writingChoices);
    order.append(MacTransformAction::writingChoices);
    return order;
}

QString symbol(MacTransformAction action)
{
    switch (action) {
    case MacTransformAction::polish:
        return u"wand.and.stars"_s;
    case MacTransformAction::shorten:
        return u"arrow.down.right.and.arrow.up.left"_s;
    case MacTransformAction::bullets:
        return u"list.bullet"_s;
    case MacTransformAction::formal:
        return u"briefcase"_s;
    case MacTransformAction::casual:
        return u"bubble.left"_s;
    case MacTransformAction::translate:
        return u"character.bubble"_s;
    case MacTransformAction::custom:
        return u"square.and.pencil"_s;
    case MacTransformAction::writingChoices:
        return u"slider.horizontal.3"_s;
    }
    return {};
}

namespace {

// Each drawing works in a unit box (0 to 1) that the painter maps onto the symbol's box.
void wand(QPainterPath &path)
{
    path.moveTo(0.15, 0.85);
    path.lineTo(0.62, 0.38);
    for (const QPointF star : {QPointF(0.75, 0.2), QPointF(0.35, 0.2), QPointF(0.8, 0.6)}) {
        path.moveTo(star + QPointF(-0.09, 0));
        path.lineTo(star + QPointF(0.09, 0));
        path.moveTo(star + QPointF(0, -0.09));
        path.lineTo(star + QPointF(0, 0.09));
    }
}

void arrowsIn(QPainterPath &path)
{
    path.moveTo(0.1, 0.9);
    path.lineTo(0.42, 0.58);
    path.moveTo(0.18, 0.58);
    path.lineTo(0.42, 0.58);
    path.lineTo(0.42, 0.82);
    path.moveTo(0.9, 0.1);
    path.lineTo(0.58, 0.42);
    path.moveTo(0.82, 0.42);
    path.lineTo(0.58, 0.42);
    path.lineTo(0.58, 0.18);
}

void list(QPainterPath &path)
{
    for (const double y : {0.22, 0.5, 0.78}) {
        path.addEllipse(QPointF(0.16, y), 0.05, 0.05);
        path.moveTo(0.34, y);
        path.lineTo(0.9, y);
    }
}

void briefcase(QPainterPath &path)
{
    path.addRoundedRect(QRectF(0.08, 0.3, 0.84, 0.56), 0.08, 0.08);
    path.addRoundedRect(QRectF(0.35, 0.14, 0.3, 0.16), 0.04, 0.04);
    path.moveTo(0.08, 0.54);
    path.lineTo(0.92, 0.54);
}

void bubble(QPainterPath &path)
{
    path.addRoundedRect(QRectF(0.08, 0.12, 0.84, 0.6), 0.22, 0.22);
    path.moveTo(0.24, 0.72);
    path.lineTo(0.16, 0.9);
    path.lineTo(0.42, 0.72);
}

void characterBubble(QPainterPath &path)
{
    bubble(path);
    path.moveTo(0.34, 0.58);
    path.lineTo(0.5, 0.24);
    path.lineTo(0.66, 0.58);
    path.moveTo(0.4, 0.46);
    path.lineTo(0.6, 0.46);
}

void pencil(QPainterPath &path)
{
    path.moveTo(0.55, 0.12);
    path.lineTo(0.12, 0.12);
    path.lineTo(0.12, 0.88);
    path.lineTo(0.88, 0.88);
    path.lineTo(0.88, 0.45);
    path.moveTo(0.82, 0.1);
    path.lineTo(0.4, 0.52);
    path.lineTo(0.36, 0.64);
    path.lineTo(0.48, 0.6);
    path.lineTo(0.9, 0.18);
    path.closeSubpath();
}

void sliders(QPainterPath &path)
{
    const double ys[] = {0.2, 0.5, 0.8};
    const double knobs[] = {0.68, 0.32, 0.58};
    for (int i = 0; i < 3; ++i) {
        path.moveTo(0.08, ys[i]);
        path.lineTo(0.92, ys[i]);
        path.addEllipse(QPointF(knobs[i], ys[i]), 0.08, 0.08);
    }
}

void cross(QPainterPath &path)
{
    path.moveTo(0.2, 0.2);
    path.lineTo(0.8, 0.8);
    path.moveTo(0.8, 0.2);
    path.lineTo(0.2, 0.8);
}

void selectionPin(QPainterPath &path)
{
    path.moveTo(0.1, 0.3);
    path.lineTo(0.1, 0.1);
    path.lineTo(0.3, 0.1);
    path.moveTo(0.7, 0.1);
    path.lineTo(0.9, 0.1);
    path.lineTo(0.9, 0.3);
    path.moveTo(0.9, 0.7);
    path.lineTo(0.9, 0.9);
    path.lineTo(0.7, 0.9);
    path.moveTo(0.3, 0.9);
    path.lineTo(0.1, 0.9);
    path.lineTo(0.1, 0.7);
    path.moveTo(0.35, 0.5);
    path.lineTo(0.65, 0.5);
    path.moveTo(0.5, 0.35);
    path.lineTo(0.5, 0.65);
}

} // namespace

void drawSymbol(QPainter &painter, const QString &symbol, const QRectF &box, const QColor &colour)
{
    using Draw = void (*)(QPainterPath &);
    static const QList<std::pair<QString, Draw>> drawings{
        {u"wand.and.stars"_s, &wand},
        {u"arrow.down.right.and.arrow.up.left"_s, &arrowsIn},
        {u"list.bullet"_s, &list},
        {u"briefcase"_s, &briefcase},
        {u"bubble.left"_s, &bubble},
        {u"character.bubble"_s, &characterBubble},
        {u"square.and.pencil"_s, &pencil},
        {u"slider.horizontal.3"_s, &sliders},
        {u"xmark"_s, &cross},
        {u"selection.pin.in.out"_s, &selectionPin},
    };
    for (const auto &[name, draw] : drawings) {
        if (name != symbol)
            continue;
        QPainterPath path;
        draw(path);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(box.topLeft());
        painter.scale(box.width(), box.height());
        QPen pen(colour, 1.5 / box.width(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.restore();
        return;
    }
}

int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString characters(const QString &text)
{
    return QString::number(characterCount(text)) + u" characters"_s;
}

} // namespace talmora::PaletteKit
