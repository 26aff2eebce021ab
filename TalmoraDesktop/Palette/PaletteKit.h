#pragma once

#include "Brand/TypeScale.h"
#include "Transform/TransformAction.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

class QLabel;
class QWidget;

namespace talmora {

// The palette's type, colours, chip order and symbols.
namespace PaletteKit {

enum class Tone
{
    ink,
    muted,
    alarm
};

// The colour of a tone under the application's current appearance.
QColor colour(Tone tone);
// The system font at a size in points; monospaced digits for counts.
using TypeScale::font;
// A label of outside text, always plain text, in a tone; wrapping when asked.
QLabel *label(const QString &text, const QFont &font, Tone tone, bool wrap = false,
              QWidget *parent = nullptr);
// Gives a label its tone's colour again (after the appearance changed).
void paint(QLabel &label, Tone tone);

// Every action, with writingChoices moved to the end.
QList<TransformAction> chipOrder();
// The system symbol name of an action's chip.
QString symbol(TransformAction action);
// Characters as the user sees them (grapheme clusters).
int characterCount(const QString &text);
// "1 234 characters": the count and the word.
QString characters(const QString &text);

} // namespace PaletteKit

} // namespace talmora
