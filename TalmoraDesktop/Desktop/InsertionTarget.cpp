/*
 * Captures the focused text field of another application and later puts text into it. capture
 * chooses direct setting through accessibility, a paste, or a blind paste when no text field can
 * be read. insert brings the application to the front, compares the field with the captured value
 * and selection, awaits beforeText and hands over to fieldInsert or, after a new capture, to
 * blindInsert. fieldInsert falls back to pasteInsert when a direct set shows no effect. Reading
 * the field back decides whether a receipt is made, and settleLease decides when the borrowed
 * clipboard returns.
 */
#include "Desktop/InsertionTarget.h"

#include "Desktop/ClipboardLease.h"
#include "Desktop/InsertionReceipt.h"
#include "KeyEvents.h"
#include "Pasteboard.h"
#include "Sync/ContinuousClock.h"
#include "Vocabulary/DictationContext.h"
#include "Writing/TextInsertion.h"

#include <QLoggingCategory>
#include <QTextBoundaryFinder>

#include <time.h>

namespace talmora {

namespace {

Q_LOGGING_CATEGORY(insertionLog, "com.kelvanor.talmora.insertion")

using namespace std::chrono_literals;

// Each wait times its count bounds the sleeping in one stage: 300 ms for activation and for the
// selection, 200 ms for a direct set, 600 ms for modifiers, 2 s for confirmation and 500 ms for
// delivery. The accessibility calls in between come on top.
constexpr auto kActivationWait = 20ms;
constexpr int kActivationWaits = 15;
constexpr auto kSelectionWait = 20ms;
constexpr int kSelectionChecks = 15;
constexpr auto kDirectWait = 20ms;
constexpr int kDirectReads = 10;
constexpr auto kModifierWait = 15ms;
constexpr int kModifierChecks = 40;
constexpr auto kConfirmationWait = 20ms;
constexpr int kConfirmationReads = 100;
constexpr int kConfirmationMismatches = 6;
constexpr auto kDeliveryWait = 10ms;
constexpr int kDeliveryWaits = 50;
constexpr auto kBlindRestoreAfter = 1s;

// Fn, Alt, Super and Shift; Ctrl as well when the paste is the Delete key, which Ctrl would
// turn into another shortcut.
constexpr quint32 kModifierMask = Modifier::fn | Modifier::alt | Modifier::super | Modifier::shift;
constexpr quint32 kEmptyTextModifierMask = kModifierMask | Modifier::ctrl;

// Counts of parents: the loops also examine the element itself, so they look at up to 4 and 24
// elements.
constexpr int kSecureAncestors = 3;
constexpr int kWebAreaAncestors = 23;
constexpr qsizetype kContextCharacters = 1000;
constexpr qsizetype kContextUnits = 1000;
constexpr qsizetype kContextBlockUnits = 4000;

Accessibility &ax()
{
    return Accessibility::shared();
}

InsertError failure(InsertionFailure::Kind kind)
{
    return InsertionFailure{kind};
}

// Whole grapheme clusters of the text: the last ones (backwards) or the first ones, as many
// as fit both limits.
QString boundedContext(const QString &text, bool fromEnd)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype characters = 0;
    qsizetype cut = fromEnd ? text.size() : 0;
    if (fromEnd) {
        finder.toEnd();
        // The cut moves only once a whole cluster fits, so no character is split. Both limits
        // apply: of 600 emoji of two UTF-16 units each, the last 500 are kept, because the unit
        // limit is reached before the character limit.
        for (qsizetype at = finder.toPreviousBoundary(); at >= 0 && characters < kContextCharacters;
             at = finder.toPreviousBoundary(), ++characters) {
            if (text.size() - at > kContextUnits)
                break;
            cut = at;
        }
        return text.mid(cut);
    }
    finder.toStart();
    for (qsizetype at = finder.toNextBoundary(); at >= 0 && characters < kContextCharacters;
         at = finder.toNextBoundary(), ++characters) {
        if (at > kContextUnits)
            break;
        cut = at;
    }
    return text.left(cut);
}

bool isLineBreak(char32_t scalar)
{
    switch (scalar) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

// range is where the selection must stand for the field to count as unchanged; replacement is the
// part the new text takes. capture passes the same range for both. A receipt passes the selection
// read after the insertion and the inserted range, so fieldInsert then has to select the
// replacement first.
InsertionTarget::InsertionTarget(RunningApplication app, Element element, QString value,
                                 Range range, Method method, Range replacement)
    : app(std::move(app)), element(std::move(element)), value(std::move(value)), range(range),
      method(method), replacement(replacement)
{
}

QString InsertionTarget::toRaw(Method method)
{
    switch (method) {
    case Method::direct:
        return QStringLiteral("direct");
    case Method::paste:
        return QStringLiteral("paste");
    case Method::blind:
        return QStringLiteral("blind");
    }
    return {};
}

std::optional<InsertionTarget::Method> InsertionTarget::methodFromRaw(QStringView raw)
{
    // Searches through toRaw, so each name is written in one place; an unknown name gives no
    // method.
    for (Method method : {Method::direct, Method::paste, Method::blind})
        if (raw == toRaw(method))
            return method;
    return std::nullopt;
}

// Focus on one of these roles means there is nowhere to type, and capture refuses. A role found
// neither here nor in textRoles leads to a blind target instead.
const QSet<QString> &InsertionTarget::excludedRoles()
{
    static const QSet<QString> roles{
        QStringLiteral("AXButton"),      QStringLiteral("AXMenuButton"),
        QStringLiteral("AXPopUpButton"), QStringLiteral("AXCheckBox"),
        QStringLiteral("AXRadioButton"), QStringLiteral("AXSlider"),
        QStringLiteral("AXImage"),       QStringLiteral("AXMenu"),
        QStringLiteral("AXMenuItem"),    QStringLiteral("AXMenuBar"),
        QStringLiteral("AXMenuBarItem"), QStringLiteral("AXTable"),
        QStringLiteral("AXOutline"),     QStringLiteral("AXList"),
        QStringLiteral("AXRow"),         QStringLiteral("AXCell"),
        QStringLiteral("AXTabGroup"),    QStringLiteral("AXToolbar"),
        QStringLiteral("AXLink"),
    };
    return roles;
}

const QSet<QString> &InsertionTarget::textRoles()
{
    static const QSet<QString> roles{QStringLiteral("AXTextField"), QStringLiteral("AXTextArea"),
                                     QStringLiteral("AXComboBox")};
    return roles;
}

// ---- Capture

std::expected<std::shared_ptr<InsertionTarget>, InsertionFailure>
InsertionTarget::capture(std::optional<RunningApplication> app, bool forcePaste)
{
    using Kind = InsertionFailure::Kind;
    if (!ax().isTrusted())
        return std::unexpected(InsertionFailure{Kind::permission});
    // Our own process is refused as well, so an insertion cannot be aimed at the program itself.
    if (!app || app->processIdentifier == Workspace::shared().currentProcessIdentifier())
        return std::unexpected(InsertionFailure{Kind::noField});
    enableManualAccessibility(*app);

    const auto focused = ax().focusedElement(app->processIdentifier);
    if (!focused)
        return blindTarget(*app);
    // Asked before the role is looked at, so a password field is reported as secure even when its
    // role would lead to another refusal or to a blind target.
    if (isSecureField(*focused))
        return std::unexpected(InsertionFailure{Kind::secure});
    const QString role = ax().role(*focused).value_or(QString());
    if (excludedRoles().contains(role))
        return std::unexpected(InsertionFailure{Kind::noField});
    if (!textRoles().contains(role))
        return blindTarget(*app);

    if (ax().isEnabled(*focused) == false || ax().isEditable(*focused) == false)
        return std::unexpected(InsertionFailure{Kind::unsupported});
    const auto value = ax().value(*focused);
    const auto selection = readSelection(*focused);
    // Subtracting before comparing avoids the overflow that adding location and length could
    // cause. With 10 units of text, location 8 and length 3, the test is 3 > 2 and the field is
    // treated as unreadable, hence blind.
    if (!value || !selection || selection->location > value->size() ||
        selection->length > value->size() - selection->location)
        return blindTarget(*app);

    // Paste is the default. Direct needs all three: no forced paste, no web area around the field,
    // and a definite yes that the selected text can be set.
    Method method = Method::paste;
    if (!forcePaste && !isInsideWebArea(*focused) &&
        ax().isSelectedTextSettable(*focused).value_or(false))
        method = Method::direct;
    return std::make_shared<InsertionTarget>(*app, *focused, *value, *selection, method,
                                             *selection);
}

std::expected<std::shared_ptr<InsertionTarget>, InsertionFailure>
InsertionTarget::blindTarget(const RunningApplication &app)
{
    // No field can be inspected here, so secure keyboard input is the one sign of a password field
    // that is left.
    if (secureInputBlocks(app))
        return std::unexpected(InsertionFailure{InsertionFailure::Kind::secure});
    const Element element = ax().applicationElement(app.processIdentifier).value_or(Element{});
    return std::make_shared<InsertionTarget>(app, element, QString(), Range{}, Method::blind,
                                             Range{});
}

void InsertionTarget::enableManualAccessibility(const RunningApplication &app)
{
    ax().enableManualAccessibility(app.processIdentifier);
}

bool InsertionTarget::secureInputBlocks(const RunningApplication &app)
{
    const KeyEvents::SecureInput secure = KeyEvents::shared().secureInput();
    if (!secure.enabled)
        return false;
    // An owner that cannot be told blocks as if it were the target.
    return !secure.ownerProcessIdentifier ||
           *secure.ownerProcessIdentifier == app.processIdentifier;
}

bool InsertionTarget::isSecureField(const Element &element)
{
    std::optional<Element> current = element;
    // Climbs towards the root, since the secure subrole may sit on a container around the focused
    // element. The walk ends early where there is no parent.
    for (int examined = 0; current && examined <= kSecureAncestors; ++examined) {
        if (ax().subrole(*current) == QStringLiteral("AXSecureTextField"))
            return true;
        current = ax().parent(*current);
    }
    return false;
}

bool InsertionTarget::isInsideWebArea(const Element &element)
{
    std::optional<Element> current = element;
    for (int examined = 0; current && examined <= kWebAreaAncestors; ++examined) {
        if (ax().role(*current) == QStringLiteral("AXWebArea"))
            return true;
        current = ax().parent(*current);
    }
    return false;
}

std::optional<InsertionTarget::Range>
InsertionTarget::readSelection(const Element &element, const std::optional<QString> &valueRead)
{
    // With a value already read, the selection is resolved against that text, so both describe the
    // same state of the field.
    const auto selection =
        valueRead ? ax().selectedRangeIn(element, *valueRead) : ax().selectedRange(element);
    if (!selection || selection->location < 0 || selection->length < 0)
        return std::nullopt;
    return selection;
}

bool InsertionTarget::isFrontmost() const
{
    Workspace &workspace = Workspace::shared();
    // The window the capture found, still active, answers for its application in one question.
    if (app.window != 0 && workspace.activeWindow() == app.window)
        return true;
    // Without a recorded window, or with another window active, the applications themselves are
    // compared. A second window of the same application therefore still counts as in front.
    const auto front = workspace.frontmostApplication();
    return front && *front == app;
}

bool InsertionTarget::isUnchanged() const
{
    // A blind target has no value or selection to compare; permission and a running application
    // are all that can be checked.
    if (method == Method::blind)
        return ax().isTrusted() && !Workspace::shared().isTerminated(app);
    return checkedField().has_value();
}

std::optional<Accessibility::FieldState> InsertionTarget::checkedField() const
{
    if (!ax().isTrusted() || Workspace::shared().isTerminated(app))
        return std::nullopt;
    // The same element must still have the focus, since the paste key goes to whatever is focused,
    // not to a chosen element.
    const auto focused = ax().focusedElement(app.processIdentifier);
    if (!focused || *focused != element)
        return std::nullopt;
    // Still the element the capture found outside any password field: only its own role can
    // have turned it into one since.
    Accessibility::FieldState field = ax().fieldState(element);
    // A moved caret fails this check as much as changed text does: replacement is an offset into
    // the captured value and holds for that state alone.
    if (field.secure || field.enabled == false || field.editable == false || field.value != value ||
        field.selection != range)
        return std::nullopt;
    return field;
}

// ---- Questions other components ask

QString InsertionTarget::appName() const
{
    return app.localizedName.value_or(QStringLiteral("previous app"));
}

std::optional<QString> InsertionTarget::selectedText() const
{
    // Answers from the captured value, not from the field as it is now, so the text stays the same
    // however long the operation takes.
    if (replacement.length < 1)
        return std::nullopt;
    return value.mid(replacement.location, replacement.length);
}

std::optional<QString> InsertionTarget::surroundingContext() const
{
    if (method == Method::blind)
        return std::nullopt;
    // The text to be replaced is left out of both halves. A block over the limit is dropped whole
    // further down, not shortened.
    const QString before = value.left(replacement.location);
    const QString after = value.mid(replacement.location + replacement.length);
    const DictationContext context(boundedContext(before, true), boundedContext(after, false),
                                   DictationContext::Field::generic, std::nullopt);
    const QString block = context.promptText();
    if (block.isEmpty() || block.size() > kContextBlockUnits)
        return std::nullopt;
    return block;
}

bool InsertionTarget::isSameField(const InsertionDestination &other) const
{
    // Compares process and element but neither value nor selection: two captures of one field
    // match even after typing. A destination of another class gives null here and so false.
    const auto *target = dynamic_cast<const InsertionTarget *>(&other);
    return target && target->app.processIdentifier == app.processIdentifier &&
           target->element == element;
}

// ---- Stage log

InsertionTarget::Instant InsertionTarget::now()
{
    timespec time{};
    clock_gettime(CLOCK_BOOTTIME, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

void InsertionTarget::logInsertionStage(const QString &stage, Instant start) const
{
    // Whole microseconds, as the operations log gives them.
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now() - start);
    // Whole microseconds first, then the division: 1234567 ns becomes 1234 µs and is logged as
    // 1.234 ms.
    const double milliseconds = static_cast<double>(elapsed.count()) / 1e3;
    if (onTiming)
        onTiming(stage, milliseconds);
    qCInfo(insertionLog, "stage=%s duration_ms=%.3f", qPrintable(stage), milliseconds);
}

// ---- Receipts

QString InsertionTarget::trimmingTrailingLineBreaks(const QString &text)
{
    // Character by character from the end: a character whose first scalar is a line break
    // goes (CR LF is one such character).
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype end = text.size();
    // Stops at the first character from the end that is no line break, so breaks inside the text
    // stay. "ok" followed by CR LF and LF loses two characters and becomes "ok".
    for (qsizetype start = finder.toPreviousBoundary(); start >= 0;
         start = finder.toPreviousBoundary()) {
        if (!isLineBreak(QStringView(text).mid(start, end - start).toUcs4().value(0)))
            break;
        end = start;
    }
    return text.left(end);
}

std::shared_ptr<InsertionTarget::Receipt>
InsertionTarget::makeReceipt(const std::optional<QString> &valueRead, const InsertionTarget &target,
                             const QString &text, const QString &expected)
{
    // Trailing line breaks are ignored because a field may add or drop them. The size test then
    // guards the recorded range: "hi" plus a line break put in at 5 needs 8 units, and a field
    // that kept only 7 gets no receipt, as the range would run past its end.
    if (!valueRead ||
        trimmingTrailingLineBreaks(*valueRead) != trimmingTrailingLineBreaks(expected) ||
        valueRead->size() < target.replacement.location + text.size())
        return nullptr;
    // The selection first: the focus question drops what is known of the field, its text
    // interface among it, which the selection would then ask for again.
    const auto selection = readSelection(target.element, valueRead);
    if (!selection)
        return nullptr;
    const auto focused = ax().focusedElement(target.app.processIdentifier);
    if (!focused || *focused != target.element)
        return nullptr;
    // Records the value as read rather than the expected one, since liveTarget later compares the
    // field with it exactly. The replaced part of the old value is kept for undo.
    return std::make_shared<Receipt>(
        target.app, target.element, *valueRead, *selection,
        Range{target.replacement.location, text.size()},
        target.value.mid(target.replacement.location, target.replacement.length), target.method,
        Receipt::currentTime().addSecs(Receipt::lifetime.count()));
}

// ---- Inserting

QString InsertionTarget::expectedValue(const QString &text) const
{
    QString expected = value;
    // In "hello world", replacing 5 units at 6 with "there" gives "hello there". Confirmation
    // compares the field with this string.
    expected.replace(replacement.location, replacement.length, text);
    return expected;
}

QCoro::Task<InsertResult> InsertionTarget::insert(QString text, std::stop_token cancel,
                                                  BeforeText beforeText)
{
    // run takes the target as a shared pointer and the arguments by value, so they live in the
    // coroutine until it ends, even if the caller lets go of the target.
    return run(shared_from_this(), std::move(text), std::move(cancel), std::move(beforeText));
}

QCoro::Task<InsertResult> InsertionTarget::run(std::shared_ptr<InsertionTarget> target,
                                               QString text, std::stop_token cancel,
                                               BeforeText beforeText)
{
    Workspace &workspace = Workspace::shared();
    Instant start = now();
    bool inFront = target->isFrontmost();
    if (!inFront) {
        const auto front = workspace.frontmostApplication();
        // The target is brought forward only when this program is the one in front. If the user
        // has gone to a third application, the insertion ends as stale and leaves that one where
        // it is.
        if (!front || front->processIdentifier != workspace.currentProcessIdentifier())
            co_return std::unexpected(failure(InsertionFailure::Kind::stale));
        workspace.activate(target->app);
        for (int wait = 0; wait < kActivationWaits && !inFront; ++wait) {
            co_await ContinuousClock::sleep(kActivationWait, cancel);
            if (cancel.stop_requested())
                break;
            inFront = target->isFrontmost();
        }
    }
    // Tested before inFront, so a stop during the activation wait is reported as cancelled and not
    // as stale.
    if (cancel.stop_requested())
        co_return std::unexpected(InsertError(InsertionCancelled{}));
    if (!inFront)
        co_return std::unexpected(failure(InsertionFailure::Kind::stale));
    target->logInsertionStage(QStringLiteral("foreground"), start);
    start = now();

    // Empty for a blind target as well as for a changed field; both go on to the new capture
    // below.
    const auto checked = target->method != Method::blind ? target->checkedField() : std::nullopt;
    target->logInsertionStage(QStringLiteral("target_check"), start);
    if (beforeText) {
        start = now();
        co_await beforeText();
        target->logInsertionStage(QStringLiteral("before_text"), start);
        // The last look at the stop request. The steps after this one do not receive the token, so
        // an insertion that has begun runs to its end.
        if (cancel.stop_requested())
            co_return std::unexpected(InsertError(InsertionCancelled{}));
    }
    // The check's answers hold for the write: the write reads the selection itself, so a
    // caret moved meanwhile is followed, and the read-back tells a changed field.
    if (checked)
        co_return co_await fieldInsert(text, target, checked);

    // The field changed since the capture (or none was known).
    if (target->replacement.length != 0)
        co_return std::unexpected(failure(InsertionFailure::Kind::stale));
    // Reached only when the old target had nothing to replace. A selection that was to be replaced
    // cannot be found again reliably, so that case has ended as stale above.
    const auto recaptured = capture(target->app, false);
    if (!recaptured)
        co_return std::unexpected(InsertError(recaptured.error()));
    const std::shared_ptr<InsertionTarget> &fresh = *recaptured;
    if (fresh->method == Method::blind)
        co_return co_await blindInsert(text, fresh);
    // A blind target knew of no selection, so whatever the new capture finds is accepted. If the
    // first capture saw a bare caret and there is a selection now, that text was not meant to be
    // replaced and the insertion ends as stale.
    if (target->method == Method::blind || fresh->replacement.length == 0)
        co_return co_await fieldInsert(text, fresh, std::nullopt);
    co_return std::unexpected(failure(InsertionFailure::Kind::stale));
}

QCoro::Task<bool> InsertionTarget::settleSelection(std::shared_ptr<InsertionTarget> field)
{
    if (!ax().isSelectedRangeSettable(field->element).value_or(false) ||
        !ax().setSelectedRange(field->element, field->replacement))
        co_return false;
    // Sleeps only after a mismatch, so a selection that is already right costs no waiting. The
    // read after the loop decides: one that matched and then moved away again still fails.
    for (int check = 0; check < kSelectionChecks; ++check)
        if (readSelection(field->element) != field->replacement)
            co_await ContinuousClock::sleep(kSelectionWait);
    co_return readSelection(field->element) == field->replacement;
}

QCoro::Task<InsertResult>
InsertionTarget::fieldInsert(QString text, std::shared_ptr<InsertionTarget> field,
                             std::optional<Accessibility::FieldState> checked)
{
    // Differs for a target made from a receipt, where the caret usually stands after the inserted
    // text. The range must be selected first, or the new text would be added instead of replacing
    // it.
    if (field->replacement != field->range && !co_await settleSelection(field))
        co_return std::unexpected(failure(InsertionFailure::Kind::stale));
    // Text put in at the caret right after a word would be glued to it; text that replaces a
    // selection takes the selection's place as it is.
    if (field->replacement.length == 0)
        text = TextInsertion::withSpaceBefore(text, field->value.left(field->replacement.location));
    // Computed after a space may have been added in front; otherwise the read-back would never
    // match.
    const QString expected = field->expectedValue(text);
    // Putting "cat" over a selected "cat" changes nothing to see. The read-back would take that
    // for an ignored set and go on to paste, so it is reported as done here.
    if (expected == field->value)
        co_return Inserted{makeReceipt(field->value, *field, text, expected)};
    if (field->method == Method::paste)
        co_return co_await pasteInsert(text, field, expected, false);

    const Instant setBegan = now();
    if (checked)
        ax().setCheckedSelectedText(field->element, text, *checked);
    else
        ax().setSelectedText(field->element, text);
    field->logInsertionStage(QStringLiteral("text_set"), setBegan);
    // Anything other than the old value ends the wait as inserted, and makeReceipt then decides
    // whether it matches well enough for a receipt. After the tenth read and its sleep, one more
    // read follows below.
    for (int read = 1;; ++read) {
        const auto current = ax().value(field->element);
        if (current != field->value)
            co_return Inserted{makeReceipt(current, *field, text, expected)};
        co_await ContinuousClock::sleep(kDirectWait);
        if (read == kDirectReads)
            break;
    }
    // The field ignored the set, or applies it late. Read it back once more before pasting:
    // a set that lands now must not be followed by a paste of the same text.
    const auto late = ax().value(field->element);
    if (late != field->value)
        co_return Inserted{makeReceipt(late, *field, text, expected)};
    co_return co_await pasteInsert(text, field, expected, true);
}

QCoro::Task<> InsertionTarget::waitForModifierRelease(quint32 mask)
{
    // A key still held from a shortcut would combine with the posted key into another command.
    // After 40 checks the insertion goes on even if a key is still down.
    for (int check = 0; check < kModifierChecks; ++check)
        if (KeyEvents::shared().modifierFlags() & mask)
            co_await ContinuousClock::sleep(kModifierWait);
}

QCoro::Task<InsertResult> InsertionTarget::pasteInsert(QString text,
                                                       std::shared_ptr<InsertionTarget> field,
                                                       QString expected, bool afterDirect)
{
    Instant start = now();
    co_await waitForModifierRelease(text.isEmpty() ? kEmptyTextModifierMask : kModifierMask);
    field->logInsertionStage(QStringLiteral("modifier_release"), start);
    start = now();

    std::shared_ptr<ClipboardLease> lease;
    // An empty text is a deletion: the Delete key removes the selection, the clipboard stays
    // untouched and the lease stays null, which settleLease accepts.
    if (!text.isEmpty()) {
        auto taken = ClipboardLease::take(text, Pasteboard::general());
        if (!taken)
            co_return std::unexpected(InsertError(taken.error()));
        lease = *taken;
    }
    field->logInsertionStage(QStringLiteral("clipboard_save"), start);
    start = now();

    // The last check before the key goes out, since the modifier wait and the clipboard copy took
    // time. The selection is compared with replacement, not range, because settleSelection may
    // have moved it there.
    const auto current = ax().value(field->element);
    if (!field->isFrontmost() || current != field->value ||
        readSelection(field->element, current) != field->replacement) {
        settleLease(false, false, lease, *field);
        // A direct set that landed while the clipboard was being set aside is the insertion:
        // report it, rather than "stale" for text that did go in.
        if (afterDirect && current != field->value)
            co_return Inserted{makeReceipt(current, *field, text, expected)};
        co_return std::unexpected(failure(InsertionFailure::Kind::stale));
    }
    if (!KeyEvents::shared().post(text.isEmpty() ? KeyEvents::Key::deleteBackward
                                                 : KeyEvents::Key::paste)) {
        settleLease(false, false, lease, *field);
        co_return std::unexpected(failure(InsertionFailure::Kind::clipboard));
    }
    const bool pasted = true; // the keys went out; from here the paste may land at any time
    field->logInsertionStage(QStringLiteral("paste_dispatch"), start);
    start = now();
    // An X11 application that pastes asks us for the text and blocks until it has it; reading
    // its field meanwhile would block us in turn. Let it take the text first.
    for (int wait = 0; lease && wait < kDeliveryWaits && !Pasteboard::general().contentsDelivered();
         ++wait)
        co_await ContinuousClock::sleep(kDeliveryWait);

    // Counts reads that differ from the old value yet earn no receipt, as when the field is
    // halfway through its update or reformats the text. The sixth ends the wait as inserted
    // without a receipt; unchanged reads do not count.
    int mismatches = 0;
    for (int read = 0; read < kConfirmationReads; ++read) {
        const auto shown = ax().value(field->element);
        if (shown == field->value) {
            co_await ContinuousClock::sleep(kConfirmationWait);
            continue;
        }
        if (auto receipt = makeReceipt(shown, *field, text, expected)) {
            field->logInsertionStage(QStringLiteral("paste_confirmation"), start);
            settleLease(pasted, true, lease, *field);
            co_return Inserted{receipt};
        }
        if (++mismatches == kConfirmationMismatches) {
            field->logInsertionStage(QStringLiteral("paste_confirmation"), start);
            settleLease(pasted, true, lease, *field);
            co_return Inserted{};
        }
        co_await ContinuousClock::sleep(kConfirmationWait);
    }
    field->logInsertionStage(QStringLiteral("paste_confirmation"), start);
    // The keys went out but nothing settled the outcome. The lease stays on the clipboard for a
    // late paste, and the error says uncertain, because the text may still arrive.
    settleLease(pasted, false, lease, *field);
    co_return std::unexpected(InsertError(OperationError{OperationError::Kind::uncertain, {}}));
}

void InsertionTarget::settleLease(bool pasted, bool confirmed,
                                  std::shared_ptr<ClipboardLease> lease,
                                  const InsertionTarget &field)
{
    if (!lease)
        return;
    // Nothing was sent, or the text has arrived: no paste is still to come, so the old contents
    // can return at once.
    if (!pasted || confirmed) {
        lease->restore();
        return;
    }
    // Until the field changes the pasted text stays on the clipboard, so a paste that lands
    // late still pastes the right text.
    lease->restore([app = field.app, element = field.element, value = field.value] {
        if (Workspace::shared().isTerminated(app))
            return true;
        // The wait ends when the field reads differently or can no longer be read. The lambda
        // holds its own copies of application, element and value, so it does not depend on the
        // target living on.
        const auto current = ax().value(element);
        return !current || *current != value;
    });
}

QCoro::Task<InsertResult> InsertionTarget::blindInsert(QString text,
                                                       std::shared_ptr<InsertionTarget> blind)
{
    co_await waitForModifierRelease(kModifierMask);
    auto taken = ClipboardLease::take(text, Pasteboard::general());
    if (!taken)
        co_return std::unexpected(InsertError(taken.error()));
    const std::shared_ptr<ClipboardLease> lease = *taken;
    // Asked again although the capture asked too: a password field may have taken the focus since,
    // and nothing else would show it.
    if (secureInputBlocks(blind->app)) {
        lease->restore();
        co_return std::unexpected(failure(InsertionFailure::Kind::secure));
    }
    if (!blind->isFrontmost() || !KeyEvents::shared().post(KeyEvents::Key::paste)) {
        lease->restore();
        co_return std::unexpected(failure(InsertionFailure::Kind::stale));
    }
    const Instant posted = now();
    // With no field to read there is no sign that the paste arrived, so a fixed second decides
    // when the old contents return. For the same reason the result carries no receipt, and so no
    // undo.
    lease->restore([posted] { return now() - posted >= kBlindRestoreAfter; });
    co_return Inserted{};
}

} // namespace talmora
