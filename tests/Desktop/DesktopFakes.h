/*
 * Gives desktop tests a small fake world in place of the system's accessibility, key events,
 * pasteboard and workspace. The fixture owns the four fakes, installs them before each test, fills
 * them with one application, window and text field, and removes them afterwards. Tests then adjust
 * the nodes through the references the helpers return, and can let a posted paste key carry the
 * board's text into the field.
 */
#pragma once

#include "Accessibility.h"
#include "Desktop/ClipboardLease.h"
#include "KeyEvents.h"
#include "Pasteboard.h"
#include "Workspace.h"
#include "fake/FakeAccessibility.h"
#include "fake/FakeKeyEvents.h"
#include "fake/FakePasteboard.h"
#include "fake/FakeWorkspace.h"

#include <gtest/gtest.h>

namespace talmora::test {

// The four desktop seams replaced by fakes for one test: this process is pid 1, the target
// application pid 100 is in front with a focused text field "/field" in window "/window".
class ShellFixture : public ::testing::Test
{
public:
    static constexpr qint64 kTarget = 100;
    static constexpr qint64 kOther = 200;

    // Installs the fakes before filling them, then builds from the outside in: the window, the
    // field that names it as parent, and last the focus, which refers to the field by path.
    void SetUp() override
    {
        Accessibility::install(&accessibility);
        KeyEvents::install(&keys);
        Pasteboard::install(&board);
        Workspace::install(&workspace);
        workspace.setCurrentProcess(1);
        workspace.setFrontmost(targetApp());
        addNode(QStringLiteral("/window"), QString(), QStringLiteral("AXWindow"));
        addField(QStringLiteral("hello world"), {5, 0});
        accessibility.setFocus(kTarget, QStringLiteral("/field"));
        board.copy(FakePasteboard::text(QStringLiteral("user clipboard")));
    }

    // Pending leases are ended first, while the fake pasteboard is still installed. Then the
    // global pointers are cleared, because the fakes they point to are destroyed with the fixture.
    void TearDown() override
    {
        ClipboardLease::restoreAll();
        Accessibility::install(nullptr);
        KeyEvents::install(nullptr);
        Pasteboard::install(nullptr);
        Workspace::install(nullptr);
    }

    static RunningApplication targetApp()
    {
        return FakeWorkspace::application(kTarget, QStringLiteral("Editor"));
    }

    // Adds a node that belongs to the target application. The reference is to the node held by the
    // fake, so changes made through it take effect there.
    FakeAccessibility::Node &addNode(const QString &path, const QString &parentPath,
                                     const QString &role)
    {
        FakeAccessibility::Node node;
        node.processIdentifier = kTarget;
        node.path = path;
        node.parentPath = parentPath;
        node.role = role;
        return accessibility.add(std::move(node));
    }

    // Adds an enabled, editable text field under "/window". A test that needs a second field
    // passes another path, since field() looks for the default one.
    FakeAccessibility::Node &addField(const QString &value, Accessibility::Range selection,
                                      const QString &path = QStringLiteral("/field"))
    {
        FakeAccessibility::Node &node =
            addNode(path, QStringLiteral("/window"), QStringLiteral("AXTextField"));
        node.enabled = true;
        node.editable = true;
        node.value = value;
        node.selection = selection;
        return node;
    }

    // Expects the default field to exist: the lookup result is dereferenced without a check, so
    // this is not for a test that has removed the node.
    FakeAccessibility::Node &field() { return *accessibility.node(QStringLiteral("/field")); }

    // The focused application pastes what the clipboard holds into its field.
    void pasteLandsInField()
    {
        // The board is read when the key is posted, not when this is set up, so the field receives
        // the text that is on loan at that moment. Any other key types an empty text.
        keys.setOnPost([this](KeyEvents::Key key) {
            if (key == KeyEvents::Key::paste)
                accessibility.typeInto(QStringLiteral("/field"),
                                       board.plainText().value_or(QString()));
            else
                accessibility.typeInto(QStringLiteral("/field"), QString());
        });
    }

    // The installed pointers refer to these members, so they must live until TearDown() has
    // cleared them.
    FakeAccessibility accessibility;
    FakeKeyEvents keys;
    FakePasteboard board;
    FakeWorkspace workspace;
};

} // namespace talmora::test
