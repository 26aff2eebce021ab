/*
 * Maps a tone to a brand colour and an action to a symbol name, sets the order of the action chips
 * and words the character counts. It holds no state: label() and paint() look the colour up
 * through colour() on each call, so a label made earlier has to be painted again to take a new
 * appearance.
 */
#include "Palette/PaletteKit.h"

#include "Brand/Brand.h"
#include "Brand/Pieces.h"

#include <QLabel>
#include <QTextBoundaryFinder>

using namespace Qt::Literals::StringLiterals;

namespace talmora::PaletteKit {

QColor colour(Tone tone)
{
    const Brand::Palette palette = Brand::palette();
    switch (tone) {
    case Tone::ink:
        return palette.ink;
    case Tone::muted:
        return palette.secondaryText;
    case Tone::alarm:
        return palette.alert;
    }
    // Reached only by a value outside the enumerators, which is drawn as ink.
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

QList<TransformAction> chipOrder()
{
    QList<TransformAction> order = TransformAction::allCases();
    // Removing before appending leaves exactly one writingChoices, at the end: a, writingChoices,
    // b becomes a, b, writingChoices.
    order.removeAll(TransformAction::writingChoices);
    order.append(TransformAction::writingChoices);
    return order;
}

QString symbol(TransformAction action)
{
    switch (action) {
    case TransformAction::polish:
        return u"wand.and.stars"_s;
    case TransformAction::shorten:
        return u"arrow.down.right.and.arrow.up.left"_s;
    case TransformAction::bullets:
        return u"list.bullet"_s;
    case TransformAction::formal:
        return u"briefcase"_s;
    case TransformAction::casual:
        return u"bubble.left"_s;
    case TransformAction::translate:
        return u"character.bubble"_s;
    case TransformAction::custom:
        return u"square.and.pencil"_s;
    case TransformAction::writingChoices:
        return u"slider.horizontal.3"_s;
    }
    return {};
}

int characterCount(const QString &text)
{
    // Counts boundaries, not UTF-16 units: "e" followed by a combining accent is two units but
    // counts 1. Empty text has no next boundary and counts 0.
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
