/*
 * Builds the card for a result and keeps it in step with the controller. The constructor makes the
 * widgets once, with empty texts, and wires up the buttons; refreshFace then fills in the words
 * and decides which buttons show. The two halves meet in m_resultID: refreshFace stores the id of
 * the result on display, and insert, retry, copy and undo read it when they are clicked, so a
 * click acts on the result that the last refresh showed.
 */
#include "Pill/PillResultCard.h"

#include "Brand/ClampedText.h"
#include "Brand/Symbol.h"
#include "Model/OperationControls.h"
#include "Pill/PillCardParts.h"
#include "Pill/PillCardTexts.h"
#include "Pill/PillController.h"
#include "Pill/PillKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

PillResultCard::PillResultCard(PillController &controller, QWidget *parent)
    : PillCard(controller, u"mac.pill.resultCard"_s, true, parent)
{
    using namespace PillCardParts;
    QVBoxLayout *layout = column(face(), 0);

    auto *header = new QWidget;
    QHBoxLayout *headerRow = row(header, 6, {14, 0, 8, 0});
    headerRow->addWidget(new SymbolView(u"waveform"_s, 12, PillKit::ink()));
    m_kind = PillKit::label({}, PillKit::font(11, QFont::Medium), PillKit::muted());
    headerRow->addWidget(m_kind);
    headerRow->addStretch();
    PillButton *dismissButton = crossButton(u"dismiss"_s, u"mac.pill.dismiss"_s);
    // The constructor's parameter hides the method controller(), so the lambdas here go through
    // this-> to reach the method without capturing the parameter.
    connect(dismissButton, &QAbstractButton::clicked, this,
            [this] { dismiss(this->controller()); });
    headerRow->addWidget(dismissButton);
    layout->addWidget(fixedHeight(header, 36));

    auto *body = new QWidget;
    QVBoxLayout *bodyLayout = column(body, 9, {14, 0, 14, 14});
    m_words = new ClampedText({}, PillKit::font(13), PillKit::ink(), 4);
    m_words->setObjectName(u"mac.pill.resultText"_s);
    bodyLayout->addWidget(m_words);
    m_note = new ClampedText({}, PillKit::font(11.5), PillKit::muted(), 2);
    m_note->setObjectName(u"mac.pill.resultMessage"_s);
    bodyLayout->addWidget(m_note);

    auto *actions = new QWidget;
    QHBoxLayout *actionRow = row(actions, 8, {0, 2, 0, 0});
    m_insert = actionButton(u"insert"_s, u"mac.pill.insert"_s, PillButton::Look::prominent);
    connect(m_insert, &QAbstractButton::clicked, this, [this] {
        this->controller().environment().operations->insertAgain(m_resultID);
        this->controller().cancelDismissal();
    });
    m_retry = actionButton(u"retry"_s, u"mac.pill.retry"_s, PillButton::Look::plain);
    connect(m_retry, &QAbstractButton::clicked, this,
            [this] { this->controller().environment().operations->retry(m_resultID); });
    m_copy = actionButton(u"copy"_s, u"mac.pill.copy"_s, PillButton::Look::plain);
    connect(m_copy, &QAbstractButton::clicked, this,
            [this] { this->controller().copyResult(m_resultID); });
    m_undo = actionButton(u"undo"_s, u"mac.pill.undo"_s, PillButton::Look::plain);
    connect(m_undo, &QAbstractButton::clicked, this,
            [this] { this->controller().environment().operations->undo(m_resultID); });
    for (PillButton *button : {m_insert, m_retry, m_copy, m_undo})
        actionRow->addWidget(button);
    auto *edit =
        textButton(u"edit in talmora"_s, PillKit::font(12, QFont::Medium), PillKit::muted());
    edit->setObjectName(u"mac.pill.edit"_s);
    // The phase goes idle before onOpen runs. PillRootView hides or fades out a card it replaces
    // and does not delete it, so this card is still there for the second call.
    connect(edit, &QAbstractButton::clicked, this, [this] {
        this->controller().setPhase(PillController::Phase::idle());
        this->controller().onOpen();
    });
    actionRow->addWidget(edit);
    actionRow->addStretch();
    bodyLayout->addWidget(actions);
    bodyLayout->addStretch();
    layout->addWidget(body, 1);
}

PillButton *PillResultCard::actionButton(const QString &title, const QString &name,
                                         PillButton::Look look)
{
    auto *button = new PillButton(title, look);
    button->setObjectName(name);
    return button;
}

void PillResultCard::refreshFace()
{
    using namespace PillCardParts;
    OperationControls *operations = controller().environment().operations;
    const std::optional<OperationResult> result = operations ? operations->result() : std::nullopt;
    // Falls back in steps: the result's own kind, then the kind the operations report, then
    // dictation when there are no operations at all.
    const OperationKind kind =
        result ? result->kind
               : (operations ? operations->kind() : OperationKind(OperationKind::dictation));
    setText(m_kind, PillCardTexts::kindLabel(kind));
    setText(m_words, controller().phase().text);
    m_note->setVisible(result.has_value());
    if (result)
        setText(m_note, result->message);
    // Without a result this becomes the null id, so the buttons do not keep the id of an earlier
    // result.
    m_resultID = result ? result->id : QUuid();
    // True only while the result belongs to the current operation and its request is valid. If the
    // result has id A and the operations have moved on to id B, insert, retry and undo are hidden,
    // while copy stays as long as there is visible text. It also implies a result, which is why
    // the conditions below may read result-> after it.
    const bool actionable =
        result && operations && result->id == operations->id() && operations->requestIsValid();
    m_insert->setVisible(actionable && !result->text.isEmpty() && !result->inserted &&
                         !result->uncertain);
    m_retry->setVisible(actionable && result->retryTransform);
    m_copy->setVisible(result && !result->visibleText().isEmpty());
    m_undo->setVisible(actionable && result->receipt);
    if (result) {
        const QString insertTitle = result->retryTransform ? u"insert original"_s : u"insert"_s;
        if (m_insert->text() != insertTitle)
            m_insert->setText(insertTitle);
        // Compared by id, so having copied one result does not label the next one as copied.
        const QString copyTitle = controller().copied() == result->id ? u"copied"_s : u"copy"_s;
        if (m_copy->text() != copyTitle)
            m_copy->setText(copyTitle);
    }
}

} // namespace talmora
