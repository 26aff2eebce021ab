#pragma once

#include "Accessibility.h"
#include "Desktop/InsertionDestination.h"
#include "Desktop/InsertionFailure.h"
#include "Workspace.h"

#include <QSet>
#include <QString>

#include <chrono>
#include <functional>

namespace talmora {

class ClipboardLease;

// A field of another application that text will go into: which application and element,
// what the field held when it was captured, and how text will go in. Made by `capture`;
// captured, inserted into and asked about on the main thread only.
class InsertionTarget final : public InsertionDestination,
                              public std::enable_shared_from_this<InsertionTarget>
{
public:
    enum class Method
    {
        direct, // the selected text is set through accessibility
        paste,  // pasted through the clipboard with the paste shortcut
        blind,  // no field is known: pasted into whatever has focus
    };
    static QString toRaw(Method method);
    static std::optional<Method> methodFromRaw(QStringView raw);

    using Range = Accessibility::Range;
    using Element = Accessibility::Element;
    using Timing = std::function<void(const QString &stage, double milliseconds)>;
    using Instant = std::chrono::nanoseconds;
    class Receipt;

    InsertionTarget(RunningApplication app, Element element, QString value, Range range,
                    Method method, Range replacement);

    // Observer of the stage log; no capture sets one.
    Timing onTiming;
    RunningApplication app;
    Element element;
    QString value;
    Range range;
    Method method;
    Range replacement;

    static const QSet<QString> &excludedRoles();
    static const QSet<QString> &textRoles();

    static std::expected<std::shared_ptr<InsertionTarget>, InsertionFailure>
    capture(std::optional<RunningApplication> app, bool forcePaste);
    static std::expected<std::shared_ptr<InsertionTarget>, InsertionFailure>
    blindTarget(const RunningApplication &app);
    static void enableManualAccessibility(const RunningApplication &app);
    static bool secureInputBlocks(const RunningApplication &app);
    // The field still reads exactly as captured.
    bool isUnchanged() const;

    QString appName() const override;
    std::optional<QString> selectedText() const override;
    std::optional<QString> surroundingContext() const override;
    bool isSameField(const InsertionDestination &other) const override;
    QCoro::Task<InsertResult> insert(QString text, std::stop_token cancel = {},
                                     BeforeText beforeText = {}) override;

    static std::shared_ptr<Receipt> makeReceipt(const std::optional<QString> &valueRead,
                                                const InsertionTarget &target, const QString &text,
                                                const QString &expected);
    static QString trimmingTrailingLineBreaks(const QString &text);
    // The continuous clock's reading, for stage start instants.
    static Instant now();
    void logInsertionStage(const QString &stage, Instant start) const;

private:
    static QCoro::Task<InsertResult> run(std::shared_ptr<InsertionTarget> target, QString text,
                                         std::stop_token cancel, BeforeText beforeText);
    // `checked` is the field's state the target check read, when it found the field unchanged.
    static QCoro::Task<InsertResult> fieldInsert(QString text,
                                                 std::shared_ptr<InsertionTarget> field,
                                                 std::optional<Accessibility::FieldState> checked);
    static QCoro::Task<InsertResult> pasteInsert(QString text,
                                                 std::shared_ptr<InsertionTarget> field,
                                                 QString expected, bool afterDirect);
    static QCoro::Task<InsertResult> blindInsert(QString text,
                                                 std::shared_ptr<InsertionTarget> blind);
    static void settleLease(bool pasted, bool confirmed, std::shared_ptr<ClipboardLease> lease,
                            const InsertionTarget &field);
    static QCoro::Task<> waitForModifierRelease(quint32 mask);
    static QCoro::Task<bool> settleSelection(std::shared_ptr<InsertionTarget> field);

    static bool isSecureField(const Element &element);
    static bool isInsideWebArea(const Element &element);
    // Over the text just read, when it was: it is not read again for the offsets.
    static std::optional<Range> readSelection(const Element &element,
                                              const std::optional<QString> &valueRead = {});
    bool isFrontmost() const;
    // The field's state when it still reads exactly as captured.
    std::optional<Accessibility::FieldState> checkedField() const;
    QString expectedValue(const QString &text) const;
};

} // namespace talmora
