/*
 * Builds a real main window over an application model for window tests, and gives them ways to
 * fill the history, open its section and read back the rows. SetUp makes the model but no window,
 * so makeRoot has to run before the helpers that read root. Those helpers work on shared state:
 * storeHistory writes through the model's store, showHistory moves the navigation, and shownTexts
 * reads what the window made of both.
 */
#pragma once

#include "Brand/Brand.h"
#include "MainWindow/HistoryListModel.h"
#include "MainWindow/HistoryRow.h"
#include "MainWindow/HistorySection.h"
#include "MainWindow/MainRootView.h"
#include "Navigation/Navigation.h"
#include "Shared/SharedStore.h"
#include "fake/FakePasteboard.h"

#include "ModelTestEnvironment.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace talmora::test {

// The window's content on a model with fake operations, a fake clipboard and the store in a
// temporary folder; the settings the window asks to open are recorded.
class MainWindowFixture : public testing::Test, protected ModelTestEnvironment
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(environmentReady());
        Pasteboard::install(&board);
        // No other application's field: what a dictation makes goes to the draft.
        AppModel::Environment modelEnvironment = environment();
        modelEnvironment.captureField =
            [](const std::optional<RunningApplication> &) -> AppModel::CapturedField {
            return std::unexpected(QStringLiteral("click into a text box."));
        };
        model = std::make_unique<AppModel>(modelEnvironment);
        operations.model = model.get();
    }
    void TearDown() override
    {
        // The window goes first, while the model it was given and the fake clipboard are still in
        // place.
        root.reset();
        Pasteboard::install(nullptr);
    }

    MainRootView &makeRoot(bool reduceMotion = false)
    {
        DraftEnvironment draft = DraftEnvironment::live(nullptr, nullptr);
        draft.reduceMotion = reduceMotion;
        // A second call builds the new window before the old one is destroyed; a reference from
        // the earlier call is then dangling.
        root = std::make_unique<MainRootView>(
            *model, nav, [this](SettingsTab tab) { opened.append(tab); }, draft);
        root->resize(1040, 720);
        root->show();
        return *root;
    }

    // Stored newest first, each a minute older than the one before.
    void storeHistory(const QStringList &texts)
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Written from the oldest up: with three texts, index 2 goes in first at now minus 120
        // seconds and index 0 last at now. The signed index lets an empty list end the loop at
        // once.
        for (qsizetype index = texts.size() - 1; index >= 0; --index)
            model->store()->appendHistory(
                DictationResult(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                QStringLiteral("clean"), texts[index], texts[index],
                                now.addSecs(-60 * index), DictationResult::Source::app));
        model->reloadHistory();
    }

    HistorySection *showHistory()
    {
        nav.setSection(MainSection::history);
        QCoreApplication::processEvents();
        return qobject_cast<HistorySection *>(root->sectionContent());
    }

    QStringList shownTexts() const
    {
        QStringList texts;
        auto *history = qobject_cast<HistorySection *>(root->sectionContent());
        // An empty list means either another section or the history's empty state.
        if (!history || history->emptyState())
            return texts;
        for (int row = 0; row < history->listModel()->rowCount(); ++row)
            texts.append(history->listModel()->entry(row).text);
        return texts;
    }

    QTimer *passingTask() const { return root->findChild<QTimer *>(QStringLiteral("passingTask")); }

    // Lets the passing task's wait end at once.
    void expirePassingTask()
    {
        QTimer *task = passingTask();
        ASSERT_TRUE(task->isActive());
        // The spy is attached before the restart, so the timeout cannot be missed.
        QSignalSpy fired(task, &QTimer::timeout);
        task->start(0);
        ASSERT_TRUE(fired.wait(5000));
    }

    Navigation nav;
    FakePasteboard board;
    QList<SettingsTab> opened;
    std::unique_ptr<MainRootView> root;
};

} // namespace talmora::test
