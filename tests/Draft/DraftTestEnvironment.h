#pragma once

#include "Accessibility.h"
#include "Desktop/Shortcuts.h"
#include "Draft/DraftEnvironment.h"
#include "Pasteboard.h"
#include "Shared/SharedStore.h"
#include "Store/AccountDataStore.h"
#include "fake/FakeAccessibility.h"
#include "fake/FakeHotKeys.h"
#include "fake/FakeKeyMonitor.h"
#include "fake/FakePasteboard.h"

#include "Model/FakeDestination.h"
#include "Model/FakeOperationControls.h"
#include "Model/ModelTestEnvironment.h"
#include "support/WindowPictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace talmora::test {

// A model whose starters capture the test's field, the default shortcut bindings, a fake
// operation controller for the section's cancel and running kind, the test's clipboard and an
// accessibility that is not trusted until the test says so.
class DraftTestEnvironment : public testing::Test, protected ModelTestEnvironment
{
protected:
    using Step = Operations::Phase;

    void SetUp() override
    {
        ASSERT_TRUE(environmentReady());
        Pasteboard::install(&clipboard);
        accessibility.setTrusted(false);
        Accessibility::install(&accessibility);
        AppModel::Environment given = environment();
        given.captureField =
            [this](const std::optional<RunningApplication> &) -> AppModel::CapturedField {
            if (field)
                return field;
            return std::unexpected(QStringLiteral("no text field is focused in Editor."));
        };
        model = std::make_unique<AppModel>(given);
        operations.model = model.get();
        shortcuts = std::make_unique<Shortcuts>(localDefaults(), hotKeys, keyMonitor);
    }
    void TearDown() override
    {
        Accessibility::install(nullptr);
        Pasteboard::install(nullptr);
    }

    DraftEnvironment draftEnvironment(bool reduceMotion = false)
    {
        return {shortcuts.get(), &pillOperations, reduceMotion, &accessibility};
    }

    // The model's side of an operation, as the controller reports it; the fake controller is
    // in the same phase.
    void step(Step phase)
    {
        operations.setPhase(phase);
        pillOperations.currentState =
            phase == Step::atRest ? OperationState() : OperationState(OperationState::listening);
        model->operationStateChanged(phase);
        settle();
    }

    void transcribed(const QString &text, const QString &original = {})
    {
        Operations::Result result;
        result.id = QUuid::createUuid();
        result.kind = QStringLiteral("dictation");
        result.raw = text;
        result.text = text;
        result.original = original;
        result.message = QStringLiteral("saved in your draft.");
        result.modeID = QStringLiteral("clean");
        result.createdAt = QDateTime::currentDateTimeUtc();
        model->handleResult(result);
        settle();
    }

    // No account owns the store any more: every history write is refused.
    void lockStore() { model->store()->accountData().activate(std::nullopt); }

    template <typename T = QAbstractButton> static T *find(const QWidget &root, const char *name)
    {
        return root.findChild<T *>(QLatin1StringView(name));
    }
    static bool shown(const QWidget *widget)
    {
        return widget && widget->isVisibleTo(widget->window());
    }

    // Draws the widget on the appearance's backdrop and checks that no text is cut short or too
    // faint to read; scripts/pictures keeps the picture under <pictures>/draft.
    static void renderToPng(QWidget &view, const QString &name)
    {
        SCOPED_TRACE(name.toStdString());
        const QImage image = drawnImage(view, QApplication::palette().color(QPalette::Window));
        EXPECT_EQ(cutTexts(view), QStringList());
        EXPECT_EQ(faintTexts(view, image), QStringList());
        keepPicture(image, QStringLiteral("draft"), name);
    }

    FakePasteboard clipboard;
    FakeAccessibility accessibility;
    FakeHotKeys hotKeys;
    FakeKeyMonitor keyMonitor;
    std::unique_ptr<Shortcuts> shortcuts;
    FakeOperationControls pillOperations;
    std::shared_ptr<FakeDestination> field;
};

} // namespace talmora::test
