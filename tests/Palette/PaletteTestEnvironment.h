#pragma once

#include "Desktop/InsertionDestination.h"
#include "Model/OperationResult.h"
#include "Palette/TransformPalette.h"

#include "Model/StarterFixture.h"
#include "Pasteboard.h"
#include "fake/FakePasteboard.h"

#include <QCoreApplication>

#include <memory>

namespace talmora::test {

// The insertion's receipt, for undo; the palette only asks whether there is one.
class PaletteReceipt final : public InsertionReceipt
{
public:
    std::shared_ptr<InsertionDestination> liveTarget() const override { return nullptr; }
    QCoro::Task<std::expected<void, InsertError>> undo() override { co_return {}; }
};

// A palette on a signed-in model with fake operations and pasteboard; the test selects text in
// another application, plays the operation controller and reads the palette.
class PaletteFixture : public StarterFixture
{
protected:
    PaletteFixture() { Pasteboard::install(&pasteboard); }
    ~PaletteFixture() override { Pasteboard::install(nullptr); }

    TransformPalette &makePalette(bool signedIn = true)
    {
        AppModel &made = signedIn ? readyModel() : starterModel();
        TransformPalette::Environment environment;
        environment.operations = &operations;
        environment.undo = [this](const QUuid &id) { undos.append(id); };
        palette = std::make_unique<TransformPalette>(made, environment);
        return *palette;
    }

    // Selects text in the other application and opens the palette's transform on it.
    void openOn(const QString &selection)
    {
        field = std::make_shared<FakeDestination>();
        field->name = QStringLiteral("Editor");
        field->selection = selection;
        field->field = selection;
        model->openTransformForSelection(true);
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // The palette's preview runs; the controller takes it as its operation.
    void runPreview()
    {
        palette->generate();
        operations.setPhase(Operations::Phase::processing);
        model->operationStateChanged(Operations::Phase::processing);
        settle();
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

    FakePasteboard pasteboard;
    QList<QUuid> undos;
    std::unique_ptr<TransformPalette> palette;
};

} // namespace talmora::test
