#pragma once

#include <QString>

class QAbstractButton;
class QWidget;

namespace talmora {

// The plain text buttons of the draft section's route lines.
namespace DraftKit {

// A borderless text button in the ink colour, at the type scale's caption size.
QAbstractButton *plainButton(const QString &title, QWidget *parent);

} // namespace DraftKit

} // namespace talmora
