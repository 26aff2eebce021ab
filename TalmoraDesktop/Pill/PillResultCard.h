#pragma once

#include "Pill/PillCard.h"
#include "Pill/PillKit.h"

#include <QUuid>

class QLabel;

namespace talmora {

class ClampedText;

// A result to review: its kind, its words and note, and the actions the result allows (insert,
// retry, copy, undo) beside "edit in talmora".
class PillResultCard : public PillCard
{
    Q_OBJECT

public:
    explicit PillResultCard(PillController &controller, QWidget *parent = nullptr);

protected:
    void refreshFace() override;

private:
    PillButton *actionButton(const QString &title, const QString &name, PillButton::Look look);

    QLabel *m_kind = nullptr;
    ClampedText *m_words = nullptr;
    ClampedText *m_note = nullptr;
    PillButton *m_insert = nullptr;
    PillButton *m_retry = nullptr;
    PillButton *m_copy = nullptr;
    PillButton *m_undo = nullptr;
    // The result the actions act on.
    QUuid m_resultID;
};

} // namespace talmora
