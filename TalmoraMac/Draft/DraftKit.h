#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;

namespace talmora {

// The draft section's small building blocks: plain-text labels in the kit's colours and the
// plain text buttons of its route lines.
namespace DraftKit {

// A plain-text label in the system font at the size and colour, wrapping where it must.
QLabel *label(double size, const QColor &colour, QWidget *parent, const QString &text = {});
// A borderless text button in the ink colour.
QAbstractButton *plainButton(const QString &title, double size, QWidget *parent);
// Takes a widget out of its window and deletes it once the event loop is back: the widget may
// be the button whose click is being delivered.
void discard(QWidget *widget);

} // namespace DraftKit

} // namespace talmora
