#pragma once

#include "Desktop/Shortcuts.h"
#include "Model/OperationResult.h"
#include "QuickPanel/QuickPanel.h"
#include "QuickPanel/QuickTransformController.h"
#include "QuickPanel/QuickTransformView.h"
#include "Shared/SharedStore.h"
#include "fake/FakeClickMonitor.h"
#include "fake/FakeHotKeys.h"
#include "fake/FakeKeyMonitor.h"
#include "fake/FakeWorkspace.h"

#include "Model/StarterFixture.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

namespace talmora::test {

// The insertion's receipt, for undo; the panel only asks whether there is one.
class QuickReceipt final : public InsertionReceipt
{
public:
    std::shared_ptr<InsertionDestination> liveTarget() const override { return nullptr; }
    QCoro::Task<std::expected<void, InsertError>> undo() override { co_return {}; }
};

// A quick panel on a signed-in model with fake operations, hot keys, clicks and one laptop
// screen (1440 × 900, its visible frame below a 25-point bar); the test plays the operation
// controller and reads the panel's state, keys and named timers.
class QuickFixture : public StarterFixture
{
protected:
    static constexpr double screenHeight = 900;

    // The keys are claimed from the fake hot keys unless the test passes others (the
    // desktop's), which must outlive `shortcuts` and `quick`.
    QuickTransformController &makeQuick(bool signedIn = true, bool reduceMotion = false,
                                        HotKeys *claimFrom = nullptr)
    {
        AppModel &made = signedIn ? readyModel() : starterModel();
        made.setQuickTransformAvailable(true);
        shortcuts = std::make_unique<Shortcuts>(
            localDefaults(), claimFrom ? *claimFrom : static_cast<HotKeys &>(hotKeys), keyMonitor);
        shortcuts->start();
        QuickTransformController::Environment environment;
        environment.operations = &operations;
        environment.shortcuts = shortcuts.get();
        environment.clicks = &clicks;
        environment.workspace = &workspace;
        environment.screens = [] {
            return QList<QuickScreen>{{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875)}};
        };
        environment.primaryHeight = [] { return screenHeight; };
        environment.retry = [this](const QUuid &id) { retries.append(id); };
        // Like the pipeline: an undo it takes puts the text back at once (inserting); a
        // refused one leaves the operation at rest.
        environment.undo = [this](const QUuid &id) {
            undos.append(id);
            if (!refuseUndo)
                operations.setPhase(Operations::Phase::inserting);
        };
        environment.reduceMotion = reduceMotion;
        quick = std::make_unique<QuickTransformController>(made, environment);
        // The shell opens and closes the panel as the model shows the transform.
        QObject::connect(&made, &AppModel::showingTransformChanged, quick.get(), [this] {
            if (model->showingTransform() && model->transformQuick())
                quick->open();
            else
                quick->close();
        });
        QObject::connect(&made, &AppModel::transformChanged, quick.get(), [this] {
            if (model->showingTransform() && !model->transformQuick())
                quick->close();
        });
        return *quick;
    }

    // Selects text in the other application and presses the transform shortcut with the
    // pointer at the anchor (bottom-left origin).
    void openOn(const QString &selection, QPointF anchor = {1000, 800})
    {
        field = std::make_shared<FakeDestination>();
        field->name = QStringLiteral("Editor");
        field->selection = selection;
        field->field = selection;
        quick->setAnchor(anchor);
        model->openTransformForSelection(false);
        settle();
    }

    // Lets queued model changes reach the controller and the view.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // The controller's operation ends with a result.
    OperationResult finish(const QString &text)
    {
        OperationResult result;
        result.id = operations.operationID();
        result.kind = OperationKind::transform;
        result.raw = model->transformSource();
        result.text = text;
        result.original = model->transformSource();
        result.message = QStringLiteral("ready to review.");
        result.createdAt = QDateTime::currentDateTimeUtc();
        operations.finished = result;
        operations.setPhase(Operations::Phase::atRest);
        model->operationStateChanged(Operations::Phase::atRest);
        settle();
        return result;
    }

    void setResult(const std::function<void(OperationResult &)> &change)
    {
        change(*operations.finished);
        model->operationStateChanged(operations.phase());
        settle();
    }

    void phase(Operations::Phase next)
    {
        operations.setPhase(next);
        model->operationStateChanged(next);
        settle();
    }

    QList<quint16> claimed() const
    {
        QList<quint16> keys;
        for (const FakeHotKeys::Registration &registration : hotKeys.registered())
            if (registration.id.signature == HotKeys::Id::fourCharacterCode("TLMK"))
                keys.append(registration.key);
        return keys;
    }

    void press(quint16 key)
    {
        ASSERT_TRUE(hotKeys.send(key, 0, true)) << "key " << key << " is not claimed";
        settle();
    }

    QTimer *timer(const char *name) const
    {
        return quick->findChild<QTimer *>(QLatin1StringView(name));
    }
    bool running(const char *name) const { return timer(name)->isActive(); }
    // Lets a running timer's wait pass at once.
    void expire(const char *name)
    {
        QTimer *expiring = timer(name);
        ASSERT_TRUE(expiring->isActive()) << name;
        QSignalSpy fired(expiring, &QTimer::timeout);
        expiring->start(0);
        ASSERT_TRUE(fired.wait(5000)) << name;
        settle();
    }

    FakeHotKeys hotKeys;
    FakeKeyMonitor keyMonitor;
    FakeClickMonitor clicks;
    FakeWorkspace workspace;
    std::unique_ptr<Shortcuts> shortcuts;
    QList<QUuid> retries;
    QList<QUuid> undos;
    bool refuseUndo = false;
    std::unique_ptr<QuickTransformController> quick;
};

} // namespace talmora::test
