/*
 * Turns the palette's tones and text actions into what widgets show: colours, labels, symbol
 * names, the order of the chips and a character count. Both making a label and repainting one
 * resolve the tone through the same colour lookup, which reads the brand palette afresh on each
 * call and caches nothing.
 */
#include "Palette/PaletteKit.h"

#include "Brand/MacBrand.h"
#include "Brand/Pieces.h"

#include <QLabel>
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
    // A value that matches no case falls back to ink.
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
    // Removing before appending leaves this action in the list once, at the end, wherever allCases
    // had it; the others keep their order.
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

int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Counts grapheme clusters, not UTF-16 units: an "e" followed by a combining accent is one.
    // The finder starts at 0 and returns -1 past the end, so empty text gives 0.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString characters(const QString &text)
{
    return QString::number(characterCount(text)) + u" characters"_s;
}

} // namespace talmora::PaletteKit
