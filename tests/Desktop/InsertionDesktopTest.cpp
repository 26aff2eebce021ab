#include "Desktop/ClipboardLease.h"
#include "Desktop/InsertionReceipt.h"
#include "Desktop/InsertionTarget.h"

#include "Accessibility.h"
#include "KeyEvents.h"
#include "Pasteboard.h"
#include "Workspace.h"
#include "linux/X11HotKeys.h"
#include "support/DesktopSession.h"
#include "support/RunTask.h"
#include "support/TargetWindow.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace talmora;
using namespace talmora::test;

namespace {

using Toolkit = TargetWindow::Toolkit;
using Kind = InsertionFailure::Kind;
using Range = Accessibility::Range;

// Another program owns the clipboard, as when the user copied in another application.
class ClipboardOwner
{
public:
    // `type` names the one type offered besides the selection's own targets (xclip's default:
    // text).
    explicit ClipboardOwner(const QString &text, const QString &type = {})
    {
        QStringList arguments{u"-selection"_s, u"clipboard"_s, u"-loops"_s, u"0"_s, u"-quiet"_s};
        if (!type.isEmpty())
            arguments += {u"-t"_s, type};
        m_process.start(u"xclip"_s, arguments);
        m_process.waitForStarted();
        m_process.write(text.toUtf8());
        m_process.closeWriteChannel();
    }
    ~ClipboardOwner()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

// The clipboard's text (or the data of another type) as another program (xclip) reads it.
QString clipboardText(const QString &type = {})
{
    QProcess reader;
    QStringList arguments{u"-selection"_s, u"clipboard"_s, u"-o"_s};
    if (!type.isEmpty())
        arguments += {u"-t"_s, type};
    reader.start(u"xclip"_s, arguments);
    // Our own process may be the owner: keep serving it while the reader waits.
    QElapsedTimer clock;
    clock.start();
    while (reader.state() != QProcess::NotRunning && clock.elapsed() < 5000)
        QTest::qWait(5);
    return QString::fromUtf8(reader.readAllStandardOutput());
}

bool waitForClipboard(const QString &text)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        if (clipboardText() == text)
            return true;
        QTest::qWait(20);
    }
    return false;
}

// Holds a modifier key down through XTest until destroyed, as a user still holding the
// shortcut's modifier.
class HeldKey
{
public:
    explicit HeldKey(KeySym symbol) : m_display(XOpenDisplay(nullptr))
    {
        m_code = XKeysymToKeycode(m_display, symbol);
        XTestFakeKeyEvent(m_display, m_code, True, CurrentTime);
        XSync(m_display, False);
    }
    ~HeldKey()
    {
        XTestFakeKeyEvent(m_display, m_code, False, CurrentTime);
        XSync(m_display, False);
        XCloseDisplay(m_display);
    }

private:
    Display *m_display;
    KeyCode m_code = 0;
};

// The desktop's accessibility, except that the field ignores a set of its selected text (a
// toolkit that does not take text through accessibility), so the paste has to put it in.
class RefusingAccessibility final : public Accessibility
{
public:
    explicit RefusingAccessibility(Accessibility &real) : m_real(real) {}
    bool isTrusted() override { return m_real.isTrusted(); }
    void enableManualAccessibility(qint64 pid) override { m_real.enableManualAccessibility(pid); }
    void endManualAccessibility() override { m_real.endManualAccessibility(); }
    std::optional<Element> applicationElement(qint64 pid) override
    {
        return m_real.applicationElement(pid);
    }
    std::optional<Element> focusedElement(qint64 pid) override
    {
        return m_real.focusedElement(pid);
    }
    std::optional<Element> parent(const Element &e) override { return m_real.parent(e); }
    std::optional<QString> role(const Element &e) override { return m_real.role(e); }
    std::optional<QString> subrole(const Element &e) override { return m_real.subrole(e); }
    std::optional<bool> isEnabled(const Element &e) override { return m_real.isEnabled(e); }
    std::optional<bool> isEditable(const Element &e) override { return m_real.isEditable(e); }
    std::optional<QString> value(const Element &e) override { return m_real.value(e); }
    std::optional<Range> selectedRange(const Element &e) override
    {
        return m_real.selectedRange(e);
    }
    std::optional<bool> isSelectedRangeSettable(const Element &e) override
    {
        return m_real.isSelectedRangeSettable(e);
    }
    bool setSelectedRange(const Element &e, Range r) override
    {
        return m_real.setSelectedRange(e, r);
    }
    std::optional<bool> isSelectedTextSettable(const Element &) override { return true; }
    bool setSelectedText(const Element &, const QString &) override { return false; }

private:
    Accessibility &m_real;
};

class InsertionDesktop : public ::testing::TestWithParam<Toolkit>
{
protected:
    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager,
                                DesktopService::AccessibilityBus);
        // As in the application, the bus is asked before the window takes the focus.
        ASSERT_TRUE(Accessibility::shared().isTrusted());
        auto window = TargetWindow::start(GetParam(), u"Insertion target"_s, u"hello world"_s);
        ASSERT_TRUE(window) << window.error().toStdString();
        m_window = std::move(*window);
    }

    void TearDown() override
    {
        ClipboardLease::restoreAll();
        Accessibility::install(nullptr);
    }

    RunningApplication targetApp() const
    {
        const auto front = Workspace::shared().frontmostApplication();
        EXPECT_TRUE(front && front->processIdentifier == m_window->processId());
        return front.value_or(RunningApplication{});
    }

    std::optional<Accessibility::Element> focusedField() const
    {
        // Right after the window starts its tree may not show the focus yet.
        std::optional<Accessibility::Element> focused;
        for (int attempt = 0; attempt < 100 && !focused; ++attempt, QTest::qWait(10))
            focused = Accessibility::shared().focusedElement(m_window->processId());
        EXPECT_TRUE(focused);
        return focused;
    }

    // Captures the focused field, first putting its selection where the test wants it.
    std::shared_ptr<InsertionTarget> captureWithSelection(Range selection, bool forcePaste = false)
    {
        Accessibility &ax = Accessibility::shared();
        const std::optional<Accessibility::Element> focused = focusedField();
        if (!focused)
            return nullptr;
        EXPECT_TRUE(ax.setSelectedRange(*focused, selection));
        auto captured = InsertionTarget::capture(targetApp(), forcePaste);
        EXPECT_TRUE(captured) << message(captured.error()).toStdString();
        if (!captured)
            return nullptr;
        EXPECT_EQ((*captured)->range, selection);
        return *captured;
    }

    InsertResult insert(const std::shared_ptr<InsertionTarget> &target, const QString &text)
    {
        auto result = runTask(target->insert(text), 10s);
        return result ? *result : std::unexpected(InsertError(InsertionCancelled{}));
    }

    std::unique_ptr<TargetWindow> m_window;
};

// Read together, the answers are those of the single questions, offsets after a character
// outside the Basic Multilingual Plane included.
TEST_P(InsertionDesktop, TheFieldStateAnswersAsTheSingleQuestions)
{
    Accessibility &ax = Accessibility::shared();
    const std::optional<Accessibility::Element> field = focusedField();
    ASSERT_TRUE(field);
    ASSERT_TRUE(ax.setSelectedRange(*field, {0, 0}));
    ASSERT_TRUE(ax.setSelectedText(*field, u"😀 "_s));
    ASSERT_TRUE(m_window->waitForText(u"😀 hello world"_s)) << m_window->text().toStdString();
    ASSERT_TRUE(ax.setSelectedRange(*field, {3, 5}));

    const Accessibility::FieldState state = ax.fieldState(*field);
    EXPECT_FALSE(state.secure);
    EXPECT_EQ(state.enabled, ax.isEnabled(*field));
    EXPECT_EQ(state.editable, ax.isEditable(*field));
    EXPECT_EQ(state.value, ax.value(*field));
    EXPECT_EQ(state.selection, ax.selectedRange(*field));
    EXPECT_EQ(state.value, u"😀 hello world"_s);
    EXPECT_EQ(state.selection, (Range{3, 5}));
}

TEST_P(InsertionDesktop, DirectAtTheCaretReadsBackExactly)
{
    const auto target = captureWithSelection({5, 0});
    ASSERT_TRUE(target);
    EXPECT_EQ(target->method, InsertionTarget::Method::direct);
    const QString text = u", dear 😀"_s;
    const auto result = insert(target, text);
    ASSERT_TRUE(result) << message(result.error()).toStdString();
    ASSERT_TRUE(result->receipt);
    EXPECT_TRUE(m_window->waitForText(u"hello, dear 😀 world"_s)) << m_window->text().toStdString();
    const auto *receipt = static_cast<InsertionTarget::Receipt *>(result->receipt.get());
    EXPECT_EQ(receipt->expected, u"hello, dear 😀 world"_s);
    EXPECT_EQ(receipt->inserted, (Range{5, text.size()}));
    EXPECT_EQ(receipt->selection, (Range{5 + text.size(), 0}));
}

TEST_P(InsertionDesktop, DirectOverASelectionThenUndo)
{
    const auto target = captureWithSelection({6, 5});
    ASSERT_TRUE(target);
    const auto result = insert(target, u"there 𝄞"_s);
    ASSERT_TRUE(result && result->receipt);
    EXPECT_TRUE(m_window->waitForText(u"hello there 𝄞"_s)) << m_window->text().toStdString();

    const auto undone = runTask(result->receipt->undo(), 10s);
    ASSERT_TRUE(undone && *undone);
    EXPECT_TRUE(m_window->waitForText(u"hello world"_s)) << m_window->text().toStdString();
}

TEST_P(InsertionDesktop, UndoAfterTheFieldChangedIsRefused)
{
    const auto result = insert(captureWithSelection({11, 0}), u"!"_s);
    ASSERT_TRUE(result && result->receipt);
    ASSERT_TRUE(m_window->waitForText(u"hello world!"_s));
    // The user types on.
    Accessibility &ax = Accessibility::shared();
    ax.setSelectedText(*ax.focusedElement(m_window->processId()), u"?"_s);
    ASSERT_TRUE(m_window->waitForText(u"hello world!?"_s));

    const auto undone = runTask(result->receipt->undo(), 10s);
    ASSERT_TRUE(undone && !*undone);
    EXPECT_EQ(std::get<InsertionFailure>(undone->error()).kind, Kind::stale);
    EXPECT_EQ(m_window->text(), u"hello world!?"_s);
}

// Where the field does not take text through accessibility, the paste puts it in and the
// clipboard of the program that owned it before comes back.
TEST_P(InsertionDesktop, RefusedDirectInsertionIsPastedAndTheClipboardReturns)
{
    const ClipboardOwner owner(u"the user's copy"_s);
    ASSERT_TRUE(waitForClipboard(u"the user's copy"_s));
    RefusingAccessibility refusing(Accessibility::shared());
    Accessibility::install(&refusing);
    const auto target = captureWithSelection({5, 0});
    ASSERT_TRUE(target);
    const auto result = insert(target, u" big 😀"_s);
    ASSERT_TRUE(result) << message(result.error()).toStdString();
    EXPECT_TRUE(result->receipt);
    EXPECT_TRUE(m_window->waitForText(u"hello big 😀 world"_s)) << m_window->text().toStdString();
    EXPECT_TRUE(waitForClipboard(u"the user's copy"_s));
}

TEST_P(InsertionDesktop, PasteWhileAModifierIsHeldLandsAsText)
{
    const auto target = captureWithSelection({11, 0}, true);
    ASSERT_TRUE(target);
    ASSERT_EQ(target->method, InsertionTarget::Method::paste);
    const HeldKey alt(XK_Alt_L);
    const HeldKey shift(XK_Shift_L);
    const auto result = insert(target, u" pasted"_s);
    ASSERT_TRUE(result) << message(result.error()).toStdString();
    EXPECT_TRUE(result->receipt);
    EXPECT_TRUE(m_window->waitForText(u"hello world pasted"_s)) << m_window->text().toStdString();
}

// Return claimed by the quick panel chose "replace" and is still down (a press lasts 100 ms or
// more): the server routes every key to the grab's connection until the key comes up, the
// posted paste included, unless the grab is ended first. The field takes text only by paste.
TEST_P(InsertionDesktop, PasteWhileAClaimedKeyIsHeldLandsAndTheClipboardReturns)
{
    const ClipboardOwner owner(u"the user's copy"_s);
    ASSERT_TRUE(waitForClipboard(u"the user's copy"_s));
    X11HotKeys hotKeys;
    std::vector<bool> returnEvents;
    QObject::connect(&hotKeys, &HotKeys::hotKeyEvent,
                     [&](HotKeys::Id, bool pressed) { returnEvents.push_back(pressed); });
    ASSERT_TRUE(hotKeys.registerHotKey(36, 0, {1, 36}));
    RefusingAccessibility refusing(Accessibility::shared());
    Accessibility::install(&refusing);
    const auto target = captureWithSelection({0, 5});
    ASSERT_TRUE(target);

    QElapsedTimer held;
    {
        const HeldKey returnKey(XK_Return);
        held.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !returnEvents.empty(); }, 5000));
        ASSERT_TRUE(X11HotKeys::holdsKeyboard());
        const auto result = insert(target, u"Howdy"_s);
        ASSERT_TRUE(result) << message(result.error()).toStdString();
        EXPECT_TRUE(result->receipt);
        QTest::qWait(int(std::max<qint64>(0, 200 - held.elapsed())));
    }
    EXPECT_TRUE(m_window->waitForText(u"Howdy world"_s)) << m_window->text().toStdString();
    EXPECT_TRUE(waitForClipboard(u"the user's copy"_s));
    // The grab was given up: the key counts as released, and no longer holds the keyboard.
    EXPECT_TRUE(QTest::qWaitFor([&] { return returnEvents.size() == 2; }, 5000));
    EXPECT_EQ(returnEvents, (std::vector<bool>{true, false}));
    EXPECT_FALSE(X11HotKeys::holdsKeyboard());
}

// Return chose "replace" and the panel gave up its claims at once, while the key is still down:
// the server keeps the keyboard grabbed until its release, GTK shows its field without the
// focused state meanwhile, and the direct insertion still finds the field it captured.
TEST_P(InsertionDesktop, DirectInsertionWhileAGivenUpClaimStillHoldsItsKeyLands)
{
    X11HotKeys hotKeys;
    std::vector<bool> returnEvents;
    QObject::connect(&hotKeys, &HotKeys::hotKeyEvent,
                     [&](HotKeys::Id, bool pressed) { returnEvents.push_back(pressed); });
    const auto claim = hotKeys.registerHotKey(36, 0, {1, 36});
    ASSERT_TRUE(claim);
    const auto target = captureWithSelection({0, 5});
    ASSERT_TRUE(target);
    ASSERT_EQ(target->method, InsertionTarget::Method::direct);

    {
        const HeldKey returnKey(XK_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !returnEvents.empty(); }, 5000));
        hotKeys.unregisterHotKey(*claim);
        EXPECT_TRUE(X11HotKeys::holdsKeyboard());
        QTest::qWait(30);
        const auto result = insert(target, u"Howdy"_s);
        ASSERT_TRUE(result) << message(result.error()).toStdString();
        EXPECT_TRUE(result->receipt);
        EXPECT_TRUE(m_window->waitForText(u"Howdy world"_s)) << m_window->text().toStdString();
        QTest::qWait(150);
    }
    // The release ends the grab; the given-up claim is not told of it.
    EXPECT_TRUE(QTest::qWaitFor([] { return !X11HotKeys::holdsKeyboard(); }, 5000));
    EXPECT_EQ(returnEvents, std::vector<bool>{true});
}

// The transform shortcut held as a person holds it: while the X server's grab lasts, GTK takes
// the focused state from its field within milliseconds. The capture at the press and the one
// 100 ms into the hold (a voice command's) still find the field and its selection.
TEST_P(InsertionDesktop, CaptureWhileOurShortcutIsHeldFindsTheSelection)
{
    const std::optional<Accessibility::Element> field = focusedField();
    ASSERT_TRUE(field);
    ASSERT_TRUE(Accessibility::shared().setSelectedRange(*field, {6, 5}));
    X11HotKeys hotKeys;
    ASSERT_TRUE(hotKeys.registerHotKey(17, Modifier::ctrl | Modifier::alt, {1, 17}));
    using Captured = std::expected<std::shared_ptr<InsertionTarget>, InsertionFailure>;
    std::optional<Captured> atPress;
    QObject::connect(&hotKeys, &HotKeys::hotKeyEvent, [&](HotKeys::Id, bool pressed) {
        if (pressed && !atPress)
            atPress = InsertionTarget::capture(targetApp(), false);
    });
    std::optional<Captured> whileHeld;
    {
        const HeldKey control(XK_Control_L);
        const HeldKey alt(XK_Alt_L);
        const HeldKey letter(XK_t);
        ASSERT_TRUE(QTest::qWaitFor([&] { return atPress.has_value(); }, 5000));
        QTest::qWait(100);
        whileHeld = InsertionTarget::capture(targetApp(), false);
        QTest::qWait(50);
    }
    for (const Captured *captured : {&*atPress, &*whileHeld}) {
        ASSERT_TRUE(*captured) << message(captured->error()).toStdString();
        EXPECT_NE((**captured)->method, InsertionTarget::Method::blind);
        EXPECT_EQ((**captured)->range, (Range{6, 5}));
    }
}

TEST_P(InsertionDesktop, ChangedFieldAtACaretIsRecaptured)
{
    const auto target = captureWithSelection({5, 0});
    ASSERT_TRUE(target);
    Accessibility &ax = Accessibility::shared();
    ax.setSelectedText(*ax.focusedElement(m_window->processId()), u"!"_s);
    ASSERT_TRUE(m_window->waitForText(u"hello! world"_s));
    const auto result = insert(target, u" there"_s);
    ASSERT_TRUE(result) << message(result.error()).toStdString();
    EXPECT_TRUE(m_window->waitForText(u"hello! there world"_s)) << m_window->text().toStdString();
}

TEST_P(InsertionDesktop, ChangedFieldOverASelectionIsStale)
{
    const auto target = captureWithSelection({6, 5});
    ASSERT_TRUE(target);
    Accessibility &ax = Accessibility::shared();
    const auto field = *ax.focusedElement(m_window->processId());
    ax.setSelectedRange(field, {0, 0});
    ax.setSelectedText(field, u"oh "_s);
    ASSERT_TRUE(m_window->waitForText(u"oh hello world"_s));
    const auto result = insert(target, u"there"_s);
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<InsertionFailure>(result.error()).kind, Kind::stale);
    EXPECT_EQ(m_window->text(), u"oh hello world"_s);
}

TEST_P(InsertionDesktop, AnotherApplicationInFrontIsStale)
{
    const auto target = captureWithSelection({5, 0});
    ASSERT_TRUE(target);
    auto other = TargetWindow::start(GetParam() == Toolkit::Gtk ? Toolkit::Qt : Toolkit::Gtk,
                                     u"Other application"_s, u"other"_s);
    ASSERT_TRUE(other) << other.error().toStdString();
    const auto result = insert(target, u"!"_s);
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<InsertionFailure>(result.error()).kind, Kind::stale);
    EXPECT_EQ(m_window->text(), u"hello world"_s);
    EXPECT_EQ((*other)->text(), u"other"_s);
}

INSTANTIATE_TEST_SUITE_P(Toolkits, InsertionDesktop, ::testing::Values(Toolkit::Gtk, Toolkit::Qt),
                         [](const auto &info) {
                             return info.param == Toolkit::Gtk ? std::string("Gtk")
                                                               : std::string("Qt");
                         });

// The desktop clipboard's change count: a copy by another program after the paste keeps the
// lease from restoring over it.
TEST(ClipboardLeaseDesktop, NothingIsRestoredOverANewerCopy)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer);
    std::optional<ClipboardOwner> user(std::in_place, u"first copy"_s);
    ASSERT_TRUE(waitForClipboard(u"first copy"_s));
    auto lease = ClipboardLease::take(u"pasted"_s, Pasteboard::general());
    ASSERT_TRUE(lease);
    user.reset();
    EXPECT_TRUE(waitForClipboard(u"pasted"_s));
    bool ready = false;
    (*lease)->restore([&ready] { return ready; });
    const ClipboardOwner later(u"second copy"_s);
    ASSERT_TRUE(waitForClipboard(u"second copy"_s));
    ready = true;
    QTest::qWait(300);
    EXPECT_EQ(clipboardText(), u"second copy"_s);
    EXPECT_FALSE(ClipboardLease::ownsCurrentChange());
}

// Qt lists the selection protocol's own targets among an owner's formats: they are no data of
// the user's and are not set aside.
TEST(ClipboardLeaseDesktop, OnlyTheOwnersDataTypesAreSetAside)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer);
    const ClipboardOwner user(u"user text"_s);
    ASSERT_TRUE(waitForClipboard(u"user text"_s));
    Pasteboard &board = Pasteboard::general();
    const QList<QStringList> types = board.types();
    ASSERT_EQ(types.size(), 1);
    EXPECT_TRUE(types.first().contains(u"text/plain"_s)) << types.first().join(u' ').toStdString();
    const QStringList protocol{u"TARGETS"_s, u"MULTIPLE"_s, u"TIMESTAMP"_s, u"SAVE_TARGETS"_s};
    for (const QString &type : types.first()) {
        EXPECT_FALSE(protocol.contains(type)) << type.toStdString();
        const std::optional<QByteArray> data = board.data(0, type);
        EXPECT_TRUE(data && !data->isEmpty()) << type.toStdString();
    }
}

// An owner that offers an image it cannot produce (Qt gives an empty one): the lease refuses
// rather than put an empty image back in place of the user's promise.
TEST(ClipboardLeaseDesktop, ATypeTheOwnerCannotProduceRefusesTheLease)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer);
    const ClipboardOwner user(QString(), u"image/png"_s);
    ASSERT_TRUE(
        QTest::qWaitFor([] { return clipboardText(u"TARGETS"_s).contains(u"image/png"_s); }, 5000));
    const auto lease = ClipboardLease::take(u"pasted"_s, Pasteboard::general());
    ASSERT_FALSE(lease);
    EXPECT_EQ(lease.error().kind, InsertionFailure::Kind::clipboardUnavailable);
    EXPECT_TRUE(clipboardText(u"TARGETS"_s).contains(u"image/png"_s));
}

TEST(ClipboardLeaseDesktop, TheUsersCopyComesBackWithItsTypes)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer);
    std::optional<ClipboardOwner> user(std::in_place, u"user text"_s);
    ASSERT_TRUE(waitForClipboard(u"user text"_s));
    auto lease = ClipboardLease::take(u"pasted"_s, Pasteboard::general());
    ASSERT_TRUE(lease);
    user.reset();
    EXPECT_TRUE(waitForClipboard(u"pasted"_s));
    (*lease)->restore();
    EXPECT_TRUE(waitForClipboard(u"user text"_s));
}

} // namespace

namespace {

class SpecialFieldDesktop : public ::testing::TestWithParam<Toolkit>
{
protected:
    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager,
                                DesktopService::AccessibilityBus);
    }

    std::expected<std::shared_ptr<InsertionTarget>, InsertionFailure>
    captureField(TargetWindow::Field kind, std::unique_ptr<TargetWindow> &window)
    {
        auto started =
            TargetWindow::start(GetParam(), u"Special field"_s, u"s3cret words"_s, 20s, kind);
        EXPECT_TRUE(started) << started.error().toStdString();
        if (!started)
            return std::unexpected(InsertionFailure{});
        window = std::move(*started);
        Accessibility &ax = Accessibility::shared();
        for (int attempt = 0; attempt < 100 && !ax.focusedElement(window->processId()); ++attempt)
            QTest::qWait(10);
        return InsertionTarget::capture(Workspace::shared().frontmostApplication(), false);
    }
};

// The field's own text is never read: the seam answers nothing for it, and the capture
// refuses before any read.
TEST_P(SpecialFieldDesktop, PasswordFieldIsRefusedUnread)
{
    std::unique_ptr<TargetWindow> window;
    const auto captured = captureField(TargetWindow::Field::Password, window);
    ASSERT_FALSE(captured);
    EXPECT_EQ(captured.error().kind, Kind::secure);
    Accessibility &ax = Accessibility::shared();
    const auto field = ax.focusedElement(window->processId());
    ASSERT_TRUE(field);
    EXPECT_EQ(ax.subrole(*field), u"AXSecureTextField"_s);
    EXPECT_FALSE(ax.value(*field));
    const Accessibility::FieldState state = ax.fieldState(*field);
    EXPECT_TRUE(state.secure);
    EXPECT_FALSE(state.value);
    EXPECT_FALSE(state.selection);
}

// A Qt field still reports itself editable when it is read-only.
TEST_P(SpecialFieldDesktop, ReadOnlyFieldIsUnsupported)
{
    std::unique_ptr<TargetWindow> window;
    const auto captured = captureField(TargetWindow::Field::ReadOnly, window);
    ASSERT_FALSE(captured);
    EXPECT_EQ(captured.error().kind, Kind::unsupported);
    EXPECT_EQ(window->text(), u"s3cret words"_s);
    const auto field = Accessibility::shared().focusedElement(window->processId());
    ASSERT_TRUE(field);
    EXPECT_EQ(Accessibility::shared().fieldState(*field).editable, false);
}

INSTANTIATE_TEST_SUITE_P(Toolkits, SpecialFieldDesktop,
                         ::testing::Values(Toolkit::Gtk, Toolkit::Qt), [](const auto &info) {
                             return info.param == Toolkit::Gtk ? std::string("Gtk")
                                                               : std::string("Qt");
                         });

} // namespace
