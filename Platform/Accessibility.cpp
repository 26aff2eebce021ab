/*
 * Chooses the accessibility implementation the process uses and supplies default forms of the
 * combined calls, built from the single-purpose virtual ones. An implementation that overrides
 * none of these defaults still works, at the cost of one query per answer.
 */
#include "Accessibility.h"

#include "linux/AtspiAccessibility.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<Accessibility *> installedAccessibility{nullptr};
}

Accessibility &Accessibility::shared()
{
    if (Accessibility *installed = installedAccessibility.load())
        return *installed;
    static AtspiAccessibility desktopAccessibility;
    return desktopAccessibility;
}

Accessibility::FieldState Accessibility::fieldState(const Element &element)
{
    FieldState field;
    field.secure = subrole(element) == QStringLiteral("AXSecureTextField");
    field.enabled = isEnabled(element);
    field.editable = isEditable(element);
    if (!field.secure) {
        field.value = value(element);
        // Without text there is nothing to measure offsets against, so the selection is then asked
        // for on its own.
        field.selection =
            field.value ? selectedRangeIn(element, *field.value) : selectedRange(element);
    }
    return field;
}

std::optional<Accessibility::Range> Accessibility::selectedRangeIn(const Element &element,
                                                                   const QString &)
{
    // The text can be ignored because selectedRange already answers in UTF-16 units.
    return selectedRange(element);
}

bool Accessibility::setCheckedSelectedText(const Element &element, const QString &text,
                                           const FieldState &)
{
    return setSelectedText(element, text);
}

void Accessibility::install(Accessibility *accessibility)
{
    installedAccessibility.store(accessibility);
}

} // namespace talmora
