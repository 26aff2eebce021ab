/*
 * Builds the listening or the finishing card once, by the flag given to the constructor, and later
 * only fills in values. A full refresh reads the route first, then the elapsed time and the hint,
 * and ends in showWords, which joins them into the card's accessible name. A new partial
 * transcript goes through refreshWords straight to showWords. Stopping and cancelling go to the
 * operations in the controller's environment, and a click on the card itself calls the
 * environment's toggleDictation.
 */
#include "Pill/PillCaptureCard.h"

#include "Brand/Elapsed.h"
#include "Brand/PulseDots.h"
#include "Brand/WaveBars.h"
#include "Model/OperationControls.h"
#include "Pill/PillCardParts.h"
#include "Pill/PillCardTexts.h"
#include "Pill/PillController.h"
#include "Pill/PillKit.h"
#include "Pill/PillRouteLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

PillCaptureCard::PillCaptureCard(PillController &controller, bool listening, bool reducedMotion,
                                 QWidget *parent)
    : PillCard(controller, listening ? u"mac.pill.listeningCard"_s : u"mac.pill.finishingCard"_s,
               true, parent),
      m_listening(listening)
{
    using namespace PillCardParts;
    QVBoxLayout *layout = column(face(), 0);
    auto *top = new QWidget;
    QHBoxLayout *topRow = row(top, 12, {16, 0, 16, 0});
    if (listening)
        topRow->addWidget(new WaveBars(&controller.model().meter(), true, 9, reducedMotion));
    else
        topRow->addWidget(new PulseDots(reducedMotion));
    auto *titleRow = new QWidget;
    QHBoxLayout *titleLayout = row(titleRow, 10);
    m_title = new PillHeadElidedText(PillKit::font(13));
    m_title->setObjectName(u"mac.pill.title"_s);
    titleLayout->addWidget(m_title, 1);
    // The elapsed time, the stop button and the hint exist only on a listening card; their
    // pointers stay null on a finishing one, so later code checks m_listening before it uses them.
    if (listening) {
        m_elapsed = new Elapsed(std::nullopt, PillKit::font(11));
        titleLayout->addWidget(m_elapsed);
    }
    topRow->addWidget(titleRow, 1);
    auto *controls = new QWidget;
    QHBoxLayout *controlRow = row(controls, 8);
    if (listening) {
        auto *stop = textButton(u"stop"_s, PillKit::font(11, QFont::Medium), PillKit::ink());
        stop->setObjectName(u"mac.pill.stop"_s);
        // The operations are looked up at the click, not when the card is built, and may be
        // absent. The parameter named controller hides the method here, hence this->controller().
        connect(stop, &QAbstractButton::clicked, this, [this] {
            if (OperationControls *operations = this->controller().environment().operations)
                operations->stopListening();
        });
        controlRow->addWidget(stop);
    }
    PillButton *cancel = crossButton(u"cancel"_s, u"mac.pill.cancel"_s);
    connect(cancel, &QAbstractButton::clicked, this,
            [this] { cancelOperation(this->controller()); });
    controlRow->addWidget(cancel);
    topRow->addWidget(controls);
    layout->addWidget(fixedHeight(top, 44));
    if (listening) {
        m_hint = PillKit::label({}, PillKit::font(11, QFont::Medium), PillKit::ink());
        m_hint->setObjectName(u"mac.pill.gestureHint"_s);
        m_hint->setContentsMargins(16, 0, 16, 0);
        m_hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        layout->addWidget(fixedHeight(m_hint, 18));
    }
    m_route = new PillRouteLine(controller);
    layout->addWidget(m_route);
    layout->addStretch();
}

void PillCaptureCard::refreshFace()
{
    // The route and the hint have to be current before showWords runs, because it reads the
    // route's accessible name and the hint's text back from their widgets.
    m_route->refresh();
    if (m_listening) {
        m_elapsed->setSince(controller().listeningSince());
        PillCardParts::setText(m_hint, PillCardTexts::gestureHint(controller()));
    }
    showWords();
}

void PillCaptureCard::refreshWords()
{
    // The finishing title comes from the operation's state and not from the transcript, so new
    // words change nothing there.
    if (m_listening)
        showWords();
}

// The title, and the card's name with the route's as the route line last read it.
void PillCaptureCard::showWords()
{
    using namespace PillCardTexts;
    const PillController &pill = controller();
    const QString route = m_route->accessibleName();
    if (!m_listening) {
        m_title->setText(finishingTitle(pill), PillKit::ink());
        PillCardParts::setAccessibleName(this, finishingTitle(pill) + u". "_s + route);
        return;
    }
    const bool noWords = pill.model().liveText().trimmed().isEmpty();
    m_title->setText(listeningTitle(pill), noWords ? PillKit::muted() : PillKit::ink());
    PillCardParts::setAccessibleName(this, u"listening. "_s + m_hint->text() +
                                               u". activate to stop. "_s + route);
}

void PillCaptureCard::stopListening()
{
    // The accessible action can reach a finishing card too; there, or without operations, it does
    // nothing.
    if (OperationControls *operations = controller().environment().operations;
        operations && m_listening)
        operations->stopListening();
}

void PillCaptureCard::mousePressEvent(QMouseEvent *event)
{
    // The buttons take their own presses, while the title lets the mouse through, so a press on
    // the words arrives here as well.
    if (event->button() == Qt::LeftButton && controller().environment().toggleDictation)
        controller().environment().toggleDictation();
}

} // namespace talmora
