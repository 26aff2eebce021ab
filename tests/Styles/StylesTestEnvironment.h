/*
 * Drives a StylesView the way a user would and reads the outcome from three places: the rows on
 * screen, the lists in the store and the selection in the model. The view is built on the first
 * call to pane(), and the row and editor helpers go through it, so a test that needs entries or a
 * selection in place from the start must write them to the model first. Helpers that cause
 * deferred work run the event loop before they return, so a test can check the result straight
 * away.
 */
#pragma once

#include "SettingsTestEnvironment.h"

#include "Model/AppModel.h"
#include "Shared/SharedStore.h"
#include "Styles/StyleEditor.h"
#include "Styles/StyleList.h"
#include "Styles/StylesView.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace talmora::test {

// The pane on a fresh model, shown, with helpers that act on it as the user does.
class StylesPane : public testing::Test, protected ModelTestEnvironment
{
protected:
    // A fatal failure here keeps the test body from running, so tests can use the model without
    // checking it.
    void SetUp() override
    {
        ASSERT_TRUE(environmentReady());
        makeModel();
    }

    StylesView &pane()
    {
        // Built once, then reused. The events are processed so that the window is shown and laid
        // out before a test measures or focuses anything.
        if (!m_pane) {
            m_pane = std::make_unique<StylesView>(*model);
            m_pane->resize(640, 900);
            m_pane->show();
            QCoreApplication::processEvents();
        }
        return *m_pane;
    }

    StyleList &list(StyleList::Kind kind)
    {
        return kind == StyleList::Kind::format ? *pane().formatList() : *pane().toneList();
    }

    QStringList ids(StyleList::Kind kind)
    {
        QStringList result;
        for (const StyleList::Entry &entry : list(kind).entries())
            result.append(entry.id);
        return result;
    }

    // Reads the store without going through the pane, so comparing it with ids() exposes a change
    // that reached just one side.
    QStringList storedIDs(StyleList::Kind kind)
    {
        QStringList result;
        if (kind == StyleList::Kind::format) {
            for (const OutputShape &format : model->store()->shapes())
                result.append(format.id);
        } else {
            for (const WritingMode &tone : model->store()->modes())
                result.append(tone.id);
        }
        return result;
    }

    QString selected(StyleList::Kind kind)
    {
        return kind == StyleList::Kind::format ? model->shapeID() : model->styleID();
    }

    // The ids of the rows marked in use.
    QStringList marked(StyleList::Kind kind)
    {
        // A list rather than one id, so that no mark or two marks fail a comparison too.
        QStringList result;
        for (const StyleList::Entry &entry : list(kind).entries())
            if (entry.inUse)
                result.append(entry.id);
        return result;
    }

    // Chooses an item of a row's options menu, as a click on it does.
    void chooseOption(StyleList::Kind kind, int row, const QString &item)
    {
        // The assertions return from this helper alone; the calling test carries on after a
        // failure.
        QMenu *menu = list(kind).optionsButton(row)->menu();
        for (QAction *action : menu->actions()) {
            if (action->text() == item) {
                ASSERT_TRUE(action->isEnabled()) << item.toStdString();
                action->trigger();
                QCoreApplication::processEvents();
                return;
            }
        }
        FAIL() << "no item " << item.toStdString();
    }

    // A missing item gives false just like a disabled one, so only true proves that the item
    // exists.
    bool optionEnabled(StyleList::Kind kind, int row, const QString &item)
    {
        for (QAction *action : list(kind).optionsButton(row)->menu()->actions())
            if (action->text() == item)
                return action->isEnabled();
        return false;
    }

    void clickNew(StyleList::Kind kind)
    {
        shown<QAbstractButton>(pane(), kind == StyleList::Kind::format
                                           ? QStringLiteral("mac.styles.newFormat")
                                           : QStringLiteral("mac.styles.newTone"))
            ->click();
    }

    // Null means that no editor is open. The field and button helpers below dereference it, so
    // assert it first.
    StyleEditor *editor() { return pane().editor(); }
    QLineEdit *nameField()
    {
        return editor()->findChild<QLineEdit *>(QStringLiteral("mac.styles.name"));
    }
    QPlainTextEdit *descriptionField()
    {
        return editor()->findChild<QPlainTextEdit *>(QStringLiteral("mac.styles.description"));
    }
    QAbstractButton *editorButton(const char *name)
    {
        return editor()->findChild<QAbstractButton *>(QLatin1StringView(name));
    }
    // Types into the open editor and presses "save"; the sheet closes from the event loop.
    void fillAndSave(const QString &name, const QString &description)
    {
        nameField()->setText(name);
        descriptionField()->setPlainText(description);
        editorButton("mac.styles.save")->click();
        QCoreApplication::processEvents();
    }

    // A member of the derived class, so it is destroyed before the base that provides the model it
    // refers to.
    std::unique_ptr<StylesView> m_pane;
};

} // namespace talmora::test
