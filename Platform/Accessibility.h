#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace talmora {

// The accessibility tree of other applications: the focused element of an application, its
// role, states, text and selection. Offsets and lengths are always UTF-16 units of the
// element's text, whatever unit the toolkit behind it counts in. Roles and subroles use the
// names the insertion rules are written in ("AXTextField", "AXButton", "AXWebArea",
// "AXSecureTextField"); a role with no such name reads as the platform's own role name.
class Accessibility
{
public:
    // One element of another application's tree. Two elements are equal when they name the
    // same object of the same application; the handle is the implementation's own and takes
    // no part in the comparison.
    struct Element
    {
        QString application;
        QString path;
        std::shared_ptr<void> handle;

        friend bool operator==(const Element &a, const Element &b)
        {
            return a.application == b.application && a.path == b.path;
        }
    };

    struct Range
    {
        qsizetype location = 0;
        qsizetype length = 0;

        friend bool operator==(const Range &, const Range &) = default;
    };

    // What is checked of a field just before text goes into it, answered together. A password
    // field's text and selection are never read.
    struct FieldState
    {
        bool secure = false;
        std::optional<bool> enabled;
        std::optional<bool> editable;
        std::optional<QString> value;
        std::optional<Range> selection;
    };

    virtual ~Accessibility() = default;

    // Whether this process can read and change other applications' fields at all.
    virtual bool isTrusted() = 0;
    // Asks the desktop to expose the applications' trees (some toolkits expose theirs only on
    // request); returns at once and ignores the answer.
    virtual void enableManualAccessibility(qint64 processIdentifier) = 0;
    // Gives back, when the program ends, what those requests changed on the desktop; waits for
    // the desktop's answer a short while at most.
    virtual void endManualAccessibility() = 0;

    // The application's own element, made from its process id.
    virtual std::optional<Element> applicationElement(qint64 processIdentifier) = 0;
    // The element of the application that has the keyboard focus.
    virtual std::optional<Element> focusedElement(qint64 processIdentifier) = 0;
    virtual std::optional<Element> parent(const Element &element) = 0;

    virtual std::optional<QString> role(const Element &element) = 0;
    virtual std::optional<QString> subrole(const Element &element) = 0;
    virtual std::optional<bool> isEnabled(const Element &element) = 0;
    virtual std::optional<bool> isEditable(const Element &element) = 0;

    // The element's whole text. Never read for a password field: those read as absent.
    virtual std::optional<QString> value(const Element &element) = 0;
    // The selection, or the caret as an empty range.
    virtual std::optional<Range> selectedRange(const Element &element) = 0;
    // The selection over the text the caller has just read as `value`, which a toolkit that
    // counts code points needs for the offsets: that text is not read again.
    virtual std::optional<Range> selectedRangeIn(const Element &element, const QString &value);
    virtual std::optional<bool> isSelectedRangeSettable(const Element &element) = 0;
    virtual bool setSelectedRange(const Element &element, Range range) = 0;
    virtual std::optional<bool> isSelectedTextSettable(const Element &element) = 0;
    // Replaces the selection (or inserts at the caret) and leaves the caret after the text.
    virtual bool setSelectedText(const Element &element, const QString &text) = 0;
    // As `setSelectedText`, in a field whose state `checked` was read just before: whether it
    // is editable and no password field is answered by it and not asked again.
    virtual bool setCheckedSelectedText(const Element &element, const QString &text,
                                        const FieldState &checked);

    // The answers of `subrole`, `isEnabled`, `isEditable`, `value` and `selectedRange` at once;
    // an implementation that can, asks the application once for what they share.
    virtual FieldState fieldState(const Element &element);

    // The process's accessibility: the installed one, else the desktop's (AT-SPI).
    static Accessibility &shared();
    // Replaces the process's accessibility (tests install a fake); the caller keeps ownership.
    static void install(Accessibility *accessibility);
};

} // namespace talmora
