#pragma once

#include "Desktop/Shortcuts.h"
#include "Pill/PillController.h"
#include "Pill/PillPanel.h"
#include "fake/FakeHotKeys.h"
#include "fake/FakeKeyMonitor.h"

#include "Model/FakeOperationControls.h"
#include "Model/ModelTestEnvironment.h"
#include "PillFakes.h"

#include <QSignalSpy>
#include <QTimer>

#include <memory>

namespace talmora::test {

// A pill on a model with fake operations, meeting and screens; the test drives the model as
// the operation controller would, and reads the pill's phase and named timers.
class PillTestEnvironment : protected ModelTestEnvironment
{
public:
    static inline const PillScreen laptop{QRect(0, 0, 1440, 900), QRect(0, 32, 1440, 868), true};

    PillController &makePill()
    {
        if (!model)
            makeModel();
        shortcuts = std::make_unique<Shortcuts>(localDefaults(), hotKeys, keyMonitor);
        PillController::Environment environment;
        environment.operations = &pillOperations;
        environment.shortcuts = shortcuts.get();
        environment.meeting = &meeting;
        environment.screens = [this] { return screens; };
        environment.pointer = [this] { return pointer; };
        environment.toggleDictation = [this] { ++toggles; };
        environment.copyResult = [this](const QUuid &id) {
            copies.append(id);
            return copySucceeds;
        };
        environment.openSoundSettings = [this] { ++soundSettingsOpened; };
        pill = std::make_unique<PillController>(*model, environment);
        pill->isWindowFront = [this] { return windowFront; };
        pill->bind();
        // The first window's appearance changes the application's state, which lays the pill
        // out again: let that pass before the test starts.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return *pill;
    }

    QTimer *timer(const char *name) const
    {
        return pill->findChild<QTimer *>(QLatin1StringView(name));
    }
    bool running(const char *name) const { return timer(name)->isActive(); }

    // Lets a running timer's wait pass at once.
    void expire(const char *name)
    {
        QTimer *expiring = timer(name);
        ASSERT_TRUE(expiring->isActive()) << name;
        QSignalSpy fired(expiring, &QTimer::timeout);
        expiring->start(0);
        ASSERT_TRUE(fired.wait(10000)) << name << " active " << expiring->isActive();
    }

    // The model's side of an operation, as the controller reports it.
    void capture(Operations::Phase phase) { model->operationStateChanged(phase); }
    void transcribed(const QString &text)
    {
        Operations::Result result;
        result.id = QUuid::createUuid();
        result.kind = QStringLiteral("dictation");
        result.raw = text;
        result.text = text;
        result.message = QStringLiteral("ready to review.");
        result.modeID = QStringLiteral("clean");
        result.createdAt = QDateTime::currentDateTimeUtc();
        model->handleResult(result);
    }
    void inserted(bool confirmed)
    {
        OperationResult result;
        result.id = QUuid::createUuid();
        result.text = QStringLiteral("hello");
        result.inserted = true;
        if (confirmed)
            result.receipt = std::make_shared<FakeReceipt>();
        pillOperations.currentResult = result;
        Operations::Result modelResult = result.toModelResult();
        modelResult.kind = QStringLiteral("dictation");
        modelResult.message = QStringLiteral("inserted into Notes without sending.");
        model->handleResult(modelResult);
    }
    void failed(const QString &text) { model->reportProblem(text); }
    void clearOutcome() { model->resetAccountState(); }
    void setProcessing(DictationProcessingMode mode) { model->setProcessingMode(mode); }

    FakeHotKeys hotKeys;
    FakeKeyMonitor keyMonitor;
    // The default bindings: dictation on the right Ctrl key.
    std::unique_ptr<Shortcuts> shortcuts;
    FakeOperationControls pillOperations;
    FakePillMeeting meeting;
    QList<PillScreen> screens{laptop};
    QPoint pointer{700, 400};
    bool windowFront = false;
    bool copySucceeds = true;
    QList<QUuid> copies;
    int toggles = 0;
    int soundSettingsOpened = 0;
    std::unique_ptr<PillController> pill;
};

} // namespace talmora::test
