#pragma once

#include "Accessibility.h"

#include <QHash>

#include <memory>

namespace talmora {

// Other applications' trees through AT-SPI 2 on the desktop's accessibility bus. Toolkits count
// text offsets differently (Qt in UTF-16 units, GTK in code points); this class converts them,
// so callers see UTF-16 units only. The text of a password field is never asked for.
class AtspiAccessibility final : public Accessibility
{
public:
    AtspiAccessibility();

    bool isTrusted() override;
    // Turns the desktop's accessibility switch on when it is off.
    void enableManualAccessibility(qint64 processIdentifier) override;
    // Turns the switch off again when this object turned it on and no screen reader runs.
    void endManualAccessibility() override;

    std::optional<Element> applicationElement(qint64 processIdentifier) override;
    std::optional<Element> focusedElement(qint64 processIdentifier) override;
    std::optional<Element> parent(const Element &element) override;

    std::optional<QString> role(const Element &element) override;
    std::optional<QString> subrole(const Element &element) override;
    std::optional<bool> isEnabled(const Element &element) override;
    std::optional<bool> isEditable(const Element &element) override;

    std::optional<QString> value(const Element &element) override;
    std::optional<Range> selectedRange(const Element &element) override;
    std::optional<Range> selectedRangeIn(const Element &element, const QString &value) override;
    std::optional<bool> isSelectedRangeSettable(const Element &element) override;
    bool setSelectedRange(const Element &element, Range range) override;
    std::optional<bool> isSelectedTextSettable(const Element &element) override;
    bool setSelectedText(const Element &element, const QString &text) override;
    bool setCheckedSelectedText(const Element &element, const QString &text,
                                const FieldState &checked) override;
    // One state set, role and text for all the answers, where the single questions would ask
    // the application for each again.
    FieldState fieldState(const Element &element) override;

    // Offsets between UTF-16 units and a toolkit that counts code points, over the given text.
    static qsizetype codePointsToUtf16(const QString &text, qsizetype codePoints);
    static qsizetype utf16ToCodePoints(const QString &text, qsizetype units);

private:
    void followFocusReports();
    // Whether the element's toolkit counts text offsets in UTF-16 units.
    bool countsUtf16(const Element &element);
    std::optional<Element> reportedFocus(qint64 processIdentifier) const;

    bool m_trusted = false;
    // Shared with the pending answer to whether the switch was on, which may outlive us.
    struct Switch
    {
        bool turnedOn = false;
    };
    std::shared_ptr<Switch> m_switch = std::make_shared<Switch>();
    QHash<qint64, Element> m_lastFocused;
    // Whether each application, by its bus name, counts in UTF-16 units.
    QHash<QString, bool> m_countsUtf16;
    // The element of each process that last reported gaining the keyboard focus on the bus;
    // shared with the bus's listener, which outlives nothing it needs.
    std::shared_ptr<QHash<qint64, Element>> m_focusReports;
};

} // namespace talmora
