#include "support/AccessibleProgram.h"
#include "support/DesktopSession.h"
#include "support/TargetWindow.h"

#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace talmora::test;

namespace {

struct ErrorFree
{
    void operator()(GError *error) const { g_error_free(error); }
};

// What the accessibility bus says about the focused object of an application.
struct FocusedField
{
    AtspiRole role = ATSPI_ROLE_INVALID;
    bool editable = false;
    QString text;
};

// Depth first through what is showing; a container that manages its descendants would
// list thousands of children.
AccessibleHandle focusedDescendant(AtspiAccessible *accessible)
{
    if (AccessibleProgram::hasState(accessible, ATSPI_STATE_FOCUSED))
        return AccessibleHandle(ATSPI_ACCESSIBLE(g_object_ref(accessible)));
    if (AccessibleProgram::hasState(accessible, ATSPI_STATE_MANAGES_DESCENDANTS))
        return {};
    const gint count = atspi_accessible_get_child_count(accessible, nullptr);
    for (gint i = 0; i < count; ++i) {
        const AccessibleHandle child(atspi_accessible_get_child_at_index(accessible, i, nullptr));
        if (!child || !AccessibleProgram::hasState(child.get(), ATSPI_STATE_SHOWING))
            continue;
        if (AccessibleHandle found = focusedDescendant(child.get()))
            return found;
    }
    return {};
}

AccessibleHandle focusedObject(qint64 processId)
{
    const AccessibleHandle application = AccessibleProgram::applicationOf(processId);
    if (!application)
        return {};
    atspi_accessible_clear_cache(application.get());
    return focusedDescendant(application.get());
}

std::optional<FocusedField> focusedField(qint64 processId)
{
    const AccessibleHandle focused = focusedObject(processId);
    if (!focused)
        return std::nullopt;
    FocusedField field;
    field.role = atspi_accessible_get_role(focused.get(), nullptr);
    field.editable = AccessibleProgram::hasState(focused.get(), ATSPI_STATE_EDITABLE);
    field.text = AccessibleProgram::textOf(focused.get());
    return field;
}

struct AccessibilityToolkitCase
{
    const char *name;
    TargetWindow::Toolkit toolkit;
};

void PrintTo(const AccessibilityToolkitCase &toolkit, std::ostream *out)
{
    *out << toolkit.name;
}

constexpr AccessibilityToolkitCase kAccessibilityToolkits[] = {
    {"Gtk", TargetWindow::Toolkit::Gtk},
    {"Qt", TargetWindow::Toolkit::Qt},
};

class AccessibilityProbeTest : public testing::TestWithParam<AccessibilityToolkitCase>
{
protected:
    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager,
                                DesktopService::AccessibilityBus);
        // 1: already connected by an earlier test of this process.
        const int connected = atspi_init();
        ASSERT_TRUE(connected == 0 || connected == 1) << "atspi_init gave " << connected;
    }
};

// A text field of either toolkit is on the bus, focused, editable and readable.
TEST_P(AccessibilityProbeTest, focusedTextFieldIsOnTheBus)
{
    const QString text = u"Grüße, probe ✓"_s;
    const auto window = TargetWindow::start(
        GetParam().toolkit, u"Accessibility probe "_s + QUuid::createUuid().toString(), text);
    ASSERT_TRUE(window) << window.error().toStdString();

    // The bridge publishes the focus a moment after the window system gave it.
    std::optional<FocusedField> field;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        field = focusedField((*window)->processId());
        return field && field->text == text;
    }));
    ASSERT_TRUE(field) << "no focused object of the window's process on the bus";
    EXPECT_TRUE(field->role == ATSPI_ROLE_TEXT || field->role == ATSPI_ROLE_ENTRY)
        << "role " << field->role;
    EXPECT_TRUE(field->editable);
    EXPECT_EQ(field->text, text);
}

// Text written through the bus lands in the field, and the target window reports it.
TEST_P(AccessibilityProbeTest, textInsertedThroughTheBusIsReported)
{
    const auto window = TargetWindow::start(
        GetParam().toolkit, u"Insertion probe "_s + QUuid::createUuid().toString(), u"world"_s);
    ASSERT_TRUE(window) << window.error().toStdString();

    AccessibleHandle focused;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        focused = focusedObject((*window)->processId());
        return focused != nullptr;
    }));
    const GObjectHandle<AtspiEditableText> editable(
        atspi_accessible_get_editable_text_iface(focused.get()));
    ASSERT_TRUE(editable);
    GError *failure = nullptr;
    // ASCII only: GTK counts the length in bytes, Qt in UTF-16 units.
    const bool inserted = atspi_editable_text_insert_text(editable.get(), 0, "hello ", 6, &failure);
    const std::unique_ptr<GError, ErrorFree> error(failure);
    EXPECT_TRUE(inserted) << (error ? error->message : "");
    EXPECT_TRUE((*window)->waitForText(u"hello world"_s)) << (*window)->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Toolkits, AccessibilityProbeTest,
                         testing::ValuesIn(kAccessibilityToolkits),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
