#pragma once

#include "Brand/ClampedText.h"

#include <QString>

class QColor;
class QFont;

class QLayout;
class QWidget;

namespace talmora {

class QuickButton;
class QuickTransformController;

// The pieces several stages of the quick panel share.
namespace QuickStageParts {

// A hairline across the card.
QWidget *hairline();
// The "esc" cap that closes the panel.
QuickButton *closeHint(QuickTransformController &controller);
// "another" with its key cap: back to the lists.
QuickButton *anotherButton(QuickTransformController &controller);
// A capsule action of the result stages, named for the tests and assistive technology.
QuickButton *action(QuickTransformController &controller, int id, const QString &title,
                    const QString &objectName);
// Wrapping text of outside origin in the panel's spacing: `leading` pixels between its lines,
// at most `maximumLines`. A layout holds it to its size hint (the text on one line) unless it is
// added with an alignment; then it takes its height for the width it gets.
ClampedText *text(const QFont &font, const QColor &colour, double leading,
                  int maximumLines = ClampedText::unlimited);
// The coral status line under a list or a preview, and the line in its margins on a widget
// of its own that shows and hides with it.
ClampedText *statusLine();
QWidget *padded(ClampedText *statusLine);
// The layout on a widget of a fixed height.
QWidget *fixedHeight(QLayout *layout, int height);
// A widget holding the layout.
QWidget *holding(QLayout *layout);

} // namespace QuickStageParts

} // namespace talmora
