#pragma once

#include "Model/OperationResult.h"
#include "Transform/TransformAction.h"
#include "Vocabulary/SpokenLanguage.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace talmora {

class AppModel;
class Operations;

// The palette's state for one transform session: the user's choices (action, instruction,
// language, format) and whether the result was just copied. Everything else is read from the
// model's transform session and the operation pipeline on every call, so a result that
// arrives between two reads simply changes the phase. Main thread only.
class TransformPalette : public QObject
{
    Q_OBJECT

public:
    // What the palette shows, following from the operation and the current result.
    enum class Phase
    {
        working,
        empty,
        failed,
        previewed,
        replaced
    };

    struct Environment
    {
        // The pipeline's state, current operation, request and result; none is at rest.
        Operations *operations = nullptr;
        // Reverts the insertion of the operation with that id through its receipt.
        std::function<void(const QUuid &)> undo;
    };

    TransformPalette(AppModel &model, Environment environment, QObject *parent = nullptr);

    AppModel &model() const { return m_model; }

    TransformAction action() const { return m_action; }
    const QString &instruction() const { return m_instruction; }
    const std::optional<TargetLanguage> &language() const { return m_language; }
    const QString &formatID() const { return m_formatID; }
    bool copied() const { return m_copied; }

    bool busy() const;
    bool inserting() const;
    Phase phase() const;
    // The pipeline's result when it is this session's.
    std::optional<OperationResult> currentResult() const;
    std::optional<QString> problem() const;
    bool canGenerate() const;
    bool canApply() const;
    // canApply, and the result's insertion is not in doubt.
    bool canUse() const;
    bool canUndo() const;
    bool chipsEnabled() const;
    QString sourceTitle() const;

    // The first showing: the model's initial action and format.
    void appear();
    void selectAction(TransformAction action);
    void setInstruction(const QString &instruction);
    void setLanguage(std::optional<TargetLanguage> language);
    void setFormatID(const QString &formatID);
    void generate();
    // Return in the instruction field: generate only when it may run.
    void submitInstruction();
    void stop();
    void copy();
    void undo();
    void useResult();
    void close();
    void openAccountSettings();

Q_SIGNALS:
    // A choice, or a value read from the model, may have changed.
    void changed();

private:
    bool operationAtRest() const;
    // The result is neither in the other app nor possibly there.
    bool resultOpen() const;
    // The result is the pipeline's current operation and its request still holds.
    bool resultCurrentAndValid(const OperationResult &result) const;
    void modelChanged();

    AppModel &m_model;
    Environment m_environment;
    TransformAction m_action = TransformAction::writingChoices;
    QString m_instruction;
    std::optional<TargetLanguage> m_language;
    QString m_formatID;
    bool m_copied = false;
    // The id of the result last seen, so that a new one clears copied.
    std::optional<QUuid> m_resultID;
};

} // namespace talmora
