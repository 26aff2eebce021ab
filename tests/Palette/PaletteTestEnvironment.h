#pragma once

#include "Desktop/MacDestination.h"
#include "Model/MacOperationResult.h"
#include "Palette/TransformPalette.h"

#include "Model/StarterFixture.h"
#include "Pasteboard.h"
#include "fake/FakePasteboard.h"

#include <QCoreApplication>

#include <memory>

namespace talmora::test {

// The insertion's receipt, for undo; the palette only asks whether there is one.
class PaletteReceipt final : public MacInsertionReceipt
{
public:
    std::shared_ptr<MacDestination> liveTarget() const override { return nullptr; }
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
        MacModel &made = signedIn ? readyModel() : starterModel();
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
        operations.setPhase(MacOperations::Phase::processing);
        model->operationStateChanged(MacOperations::Phase::processing);
        settle();
    }

    // The controller's operation ends with a result.
    MacOperationResult finish(const QString &text)
    {
        MacOperationResult result;
        result.id = operations.operationID();
        result.kind = MacOperationKind::transform;
        result.raw = model->transformSource();
        result.text = text;
        result.original = model->transformSource();
        result.message = QStringLiteral("ready to review.");
        result.createdAt = QDateTime::currentDateTimeUtc();
        operations.finished = result;
        operations.setPhase(MacOperations::Phase::atRest);
        model->operationStateChanged(MacOperations::Phase::atRest);
        settle();
        return result;
    }

    void setResult(const std::function<void(MacOperationResult &)> &change)
    {
        change(*operations.finished);
        model->operationStateChanged(operations.phase());
        settle();
    }

    void phase(MacOperations::Phase next)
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
