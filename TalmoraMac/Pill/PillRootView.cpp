/*
 * Draws the pill and the card on it for the controller's current phase. Signals from the
 * controller, the model and the meeting lead to refresh(), which replaces the whole card with one
 * built from the state at that moment. placeCard() gives the card its final place at once,
 * moveBody() animates m_bodySize towards the card's size, and followBody() moves the widget that
 * clips the card along with it. paintEvent() draws the background from the same rectangle, so clip
 * and background stay together. Buttons look up the operations, the meeting or the controller's
 * callbacks and act through them.
 */
#include "Pill/PillRootView.h"

#include "Brand/ClampedText.h"
#include "Brand/MacBrand.h"
#include "Brand/Pieces.h"
#include "Brand/StageMotion.h"
#include "Brand/Symbol.h"
#include "Desktop/MacShortcuts.h"
#include "Pill/PillAccessibility.h"
#include "Pill/PillIndicators.h"
#include "Pill/PillKit.h"
#include "Pill/PillOperations.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

using Kind = PillController::Phase::Kind;

// One line of text cut at its head, so the newest words stay visible.
class HeadElidedText : public QWidget
{
public:
    // The accessible name keeps the full text even when the painted line is cut. Mouse events pass
    // through to what lies behind, so the words don't block a click meant for the card.
    HeadElidedText(const QString &text, const QFont &font, const QColor &colour,
                   QWidget *parent = nullptr)
        : QWidget(parent), m_text(text), m_colour(colour)
    {
        setFont(font);
        setAccessibleName(text);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // The small minimum width lets a layout squeeze the line far below the width of its text;
    // paintEvent() then cuts the words to whatever is left.
    QSize minimumSizeHint() const override { return {10, fontMetrics().height()}; }
    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(m_colour);
        // The cut is worked out at paint time from the current width, so a resize needs no extra
        // handling.
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(m_text, Qt::ElideLeft, width()));
    }

private:
    QString m_text;
    QColor m_colour;
};

using Pieces::column;
using Pieces::row;

// Returns the widget it was given, so that a row can be fixed in height and added to a layout in
// one expression.
QWidget *fixedHeight(QWidget *widget, int height)
{
    widget->setFixedHeight(height);
    return widget;
}

PillButton *textButton(const QString &title, const QFont &font, const QColor &colour)
{
    auto *button = new PillButton(title, PillButton::Look::text);
    button->setFont(font);
    button->setTitleColour(colour);
    return button;
}

QString kindLabel(MacOperationKind kind)
{
    switch (kind) {
    case MacOperationKind::dictation:
        return u"dictation"_s;
    case MacOperationKind::transform:
        return u"transform"_s;
    case MacOperationKind::command:
        return u"command"_s;
    case MacOperationKind::screenshotReply:
        return u"reply"_s;
    }
    // A value that matches no case is labelled as dictation, so the result header still has a
    // text.
    return u"dictation"_s;
}

// A text around a key's name; without a name the text closes up rather than showing two
// spaces.
QString aroundKey(const QString &before, const QString &key, const QString &after)
{
    // With the key "fn", "release " and " to finish" give "release fn to finish"; with no key they
    // give "release to finish", because the trailing space of the first part is trimmed.
    return key.isEmpty() ? before.trimmed() + after : before + key + after;
}

// Neither an idle card nor a missing one fades: they come and go at once, and only the card on the
// other side of the change is animated.
bool fades(const std::optional<PillController::Phase::Kind> &kind)
{
    return kind && *kind != Kind::idle;
}

} // namespace

// The body widget has to exist before the first refresh(), which makes it the card's parent. That
// refresh() runs with no earlier card phase, so the first card appears without a fade.
PillRootView::PillRootView(PillController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    installPillAccessibility();
    setObjectName(u"mac.pill.root"_s);
    m_body = new QWidget(this);
    m_body->setObjectName(u"mac.pill.body"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    // One handler serves all these signals. They can change the card's texts, its buttons or which
    // card is shown, and building it again avoids keeping track of which part depends on which
    // signal.
    const auto rebuild = [this] { refresh(); };
    for (auto signal :
         {&PillController::phaseChanged, &PillController::hoveringChanged,
          &PillController::shortcutHintVisibleChanged, &PillController::copiedChanged,
          &PillController::meetingPhaseChanged, &PillController::meetingProblemChanged})
        connect(&controller, signal, this, rebuild);
    // A new canvas changes only the size and place of the card, not what it says, so the card is
    // kept.
    connect(&controller, &PillController::canvasChanged, this, &PillRootView::placeCard);
    MacModel &model = controller.model();
    for (auto signal : {&MacModel::liveTextChanged, &MacModel::captureStateChanged,
                        &MacModel::dictationHeldChanged, &MacModel::outcomeChanged})
        connect(&model, signal, this, rebuild);
    // The meeting is optional. Its start time, audio state and problem are written into the card
    // when it is built, so a change to one of them needs a new card.
    if (PillMeeting *meeting = controller.environment().meeting) {
        connect(meeting, &PillMeeting::sinceChanged, this, rebuild);
        connect(meeting, &PillMeeting::hearsSystemAudioChanged, this, rebuild);
        connect(meeting, &PillMeeting::problemChanged, this, rebuild);
    }
    m_sizeAnimation.setParent(this);
    // The new size is stored before followBody() runs, because bodyRect() reads it from
    // m_bodySize. The repaint then draws the background at the same size.
    connect(&m_sizeAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) {
                m_bodySize = value.toSize();
                followBody();
                update();
            });
    connect(&m_sizeAnimation, &QVariantAnimation::finished, this, &PillRootView::followBody);
    refresh();
}

// The kind alone isn't enough: the controller can still report the kind of an operation that has
// come to rest, and that must not count as a running command.
bool PillRootView::commandRunning() const
{
    const PillOperations *operations = m_controller.environment().operations;
    return operations && !operations->state().isAtRest() &&
           operations->kind() == MacOperationKind::command;
}

bool PillRootView::showsDetailLine() const
{
    return !m_controller.model().liveText().isEmpty() || commandRunning() ||
           m_controller.model().captureState() == MacModel::CaptureState::finishing;
}

// Hovering, the shortcut hint or a showing meeting is each enough to keep an idle pill open.
// makeCard() and paintEvent() both ask here, so an empty pill and the light collapsed look go
// together.
bool PillRootView::collapsed() const
{
    return m_controller.phase().kind == Kind::idle && !m_controller.hovering() &&
           !m_controller.shortcutHintVisible() && !m_controller.meetingShowing();
}

// The canvas size is the upper limit, and only result and error cards may be lower than it. On a
// canvas 150 high, a result that needs 90 gets 90, and one that needs 200 gets 150. The height is
// asked for at the canvas width because wrapped text grows taller as it gets narrower.
QSize PillRootView::cardSize() const
{
    QSize size = m_controller.canvasSize();
    const Kind kind = m_controller.phase().kind;
    if (m_card && (kind == Kind::result || kind == Kind::error)) {
        const int height = m_card->hasHeightForWidth() ? m_card->heightForWidth(size.width())
                                                       : m_card->sizeHint().height();
        size.setHeight(std::min(size.height(), height));
    }
    return size;
}

// Empty when there are no shortcuts; aroundKey() closes the gap in the hints that use it.
QString PillRootView::shortcutLabel(bool command) const
{
    const MacShortcuts *shortcuts = m_controller.environment().shortcuts;
    if (!shortcuts)
        return {};
    return shortcuts->label(command ? MacShortcuts::Action::command
                                    : MacShortcuts::Action::dictate);
}

// Text made only of spaces counts as no words. A command with nothing heard yet reads "command ·
// listening"; dictation with words shows just the words.
QString PillRootView::listeningTitle() const
{
    QString words = m_controller.model().liveText().trimmed();
    if (words.isEmpty())
        words = u"listening"_s;
    return commandRunning() ? u"command · "_s + words : words;
}

// A status from the controller is used only while it is processing and only if it isn't empty.
// Processing without a status falls through to "transcribing", as does any state other than
// inserting.
QString PillRootView::finishingTitle() const
{
    const PillOperations *operations = m_controller.environment().operations;
    if (!operations)
        return u"transcribing"_s;
    const MacOperationState state = operations->state();
    if (state.value() == MacOperationState::processing && !state.status().isEmpty())
        return state.status();
    if (state.value() == MacOperationState::inserting)
        return u"inserting"_s;
    return u"transcribing"_s;
}

// The command is tested first because it has a key of its own. For dictation, a held key ends on
// release; if it isn't held, the session is hands-free and needs the double tap.
QString PillRootView::gestureHint() const
{
    if (commandRunning())
        return aroundKey(u"release "_s, shortcutLabel(true), u" to finish"_s);
    if (m_controller.model().dictationHeld())
        return aroundKey(u"release "_s, shortcutLabel(false), u" to finish"_s);
    return aroundKey(u"double-tap "_s, shortcutLabel(false), u" to stop"_s);
}

// A command returns early, so its line names no destination, while the dictation line adds one
// when the model has it.
QString PillRootView::routeText() const
{
    if (commandRunning())
        return u"AI command · adds network wait"_s;
    MacModel &model = m_controller.model();
    QString text = model.dictationRoute().processing == DictationProcessingMode::ai
                       ? u"AI rewrite · adds network wait"_s
                       : u"local cleanup · no AI rewrite wait"_s;
    if (const std::optional<QString> destination = model.routeDestinationName())
        text += u" · "_s + *destination;
    return text;
}

// Holds in one text what the route line spreads over several labels. Unlike routeText(), it also
// names the destination while a command is running, and introduces it as saved choices.
QString PillRootView::routeAccessibilityText() const
{
    MacModel &model = m_controller.model();
    QString text = model.formatSummary() + u". "_s + model.speechRouteSummary() + u". "_s;
    if (commandRunning()) {
        text += u"AI command adds network wait"_s;
    } else {
        text += model.dictationRoute().processing == DictationProcessingMode::ai
                    ? u"AI rewrite · adds network wait"_s
                    : u"local cleanup · no AI rewrite wait"_s;
    }
    if (const std::optional<QString> destination = model.routeDestinationName())
        text += u". saved choices for "_s + *destination;
    return text;
}

// Replaces the card as a whole instead of editing it. When the phase changes on screen, the old
// card fades out while the new one fades in, except that an idle card does neither. Any other
// change swaps the cards in place, so new words don't make the pill blink.
void PillRootView::refresh()
{
    const Kind kind = m_controller.phase().kind;
    // Only a change of phase on screen is a transition; any other change swaps the card.
    const bool transition = isVisible() && m_cardPhase && *m_cardPhase != kind;
    // A card still fading in hands its opacity on to the card that replaces it.
    double opacity = 1;
    // A card's own button may be what changed the phase: the old card goes once its signal is
    // done.
    if (m_card) {
        // A finished fade-in has removed its effect, so the opacity stays at 1. If live text
        // arrives while the card is at 0.4, the new card carries on from 0.4 instead of jumping to
        // full or starting over from 0.
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_card->graphicsEffect()))
            opacity = effect->opacity();
        // The old card may stay on screen for the length of its fade, and its buttons must not
        // take clicks meant for the card that replaces it.
        m_card->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (transition && fades(m_cardPhase)) {
            fade(m_card, opacity, 0);
        } else {
            m_card->hide();
            m_card->deleteLater();
        }
    }
    // From here m_card no longer points to the old card. If that one is fading, it remains a child
    // of the body and fade() deletes it at the end.
    m_card = makeCard();
    // Set only now, because the choices above compare against the phase of the card that is
    // leaving.
    m_cardPhase = kind;
    if (m_card) {
        // Being a child of the body is what clips the card to the pill. Changing the parent hides
        // a widget, so show() is needed, and it comes after placeCard() so that the card first
        // appears in its place.
        m_card->setParent(m_body);
        placeCard();
        m_card->show();
        if (transition && fades(kind))
            fade(m_card, 0, 1);
        else if (!transition && opacity < 1)
            fade(m_card, opacity, 1);
    } else {
        // Without a card the pill is collapsed, but its body still has to move to the new canvas
        // size.
        placeCard();
    }
    update();
}

// The card's opacity follows the phase's transition; a card fading out goes at its end.
void PillRootView::fade(QWidget *card, double from, double to)
{
    // A fade already running on the card gives way.
    for (auto *running : card->findChildren<QPropertyAnimation *>(Qt::FindDirectChildrenOnly)) {
        // The old animation's end handler must not run any more: it could remove the effect
        // installed below, or delete the card.
        disconnect(running, nullptr, card, nullptr);
        running->stop();
    }
    const StageMotion motion = StageMotion::forReducedMotion(reducedMotion());
    auto *effect = new QGraphicsOpacityEffect(card);
    // The start value is set before the effect goes on the card, so the card isn't painted at full
    // opacity first. Installing the effect deletes the one the card had before.
    effect->setOpacity(from);
    card->setGraphicsEffect(effect);
    // The animation is a direct child of the card. That is how a later fade finds it, and it also
    // goes away together with the card.
    auto *animation = new QPropertyAnimation(effect, "opacity", card);
    animation->setDuration(int(motion.duration.count()));
    animation->setEasingCurve(motion.curve);
    animation->setStartValue(from);
    animation->setEndValue(to);
    // The direction decides the end. A card that has faded in loses its effect, which refresh()
    // reads as full opacity; a card that has faded out is deleted.
    const bool in = to > from;
    connect(animation, &QAbstractAnimation::finished, card, [card, in] {
        if (in)
            card->setGraphicsEffect(nullptr);
        else
            card->deleteLater();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Returns a card without a parent, which refresh() then adopts, or null when the pill is
// collapsed.
QWidget *PillRootView::makeCard()
{
    const PillController::Phase &phase = m_controller.phase();
    // This has to come before the switch: a showing meeting keeps collapsed() false, so the idle
    // case would build the ordinary idle card instead of the meeting's.
    if (phase.kind == Kind::idle && m_controller.meetingShowing())
        return makeMeetingCard();
    QWidget *card = nullptr;
    switch (phase.kind) {
    case Kind::idle:
        if (collapsed())
            return nullptr;
        card = makeIdleCard();
        break;
    case Kind::preparing:
        card = makePreparingCard();
        break;
    case Kind::listening:
        card = makeListeningCard(true);
        break;
    case Kind::finishing:
        card = makeListeningCard(false);
        break;
    case Kind::result:
        card = makeResultCard(phase.text);
        break;
    case Kind::done:
        card = makeDoneCard(phase.text);
        break;
    case Kind::error:
        card = makeErrorCard(phase.text);
        break;
    }
    // With a meeting under way, the phase's card shares the canvas with a meeting line. The line
    // takes 26 at the bottom, and the card gets the rest through its stretch factor.
    if (m_controller.meetingPhase() == PillMeeting::Phase::idle)
        return card;
    auto *withMeeting = new QWidget;
    QVBoxLayout *layout = column(withMeeting, 0);
    layout->addWidget(card, 1);
    layout->addWidget(makeMeetingLine(26));
    return withMeeting;
}

// The rows have fixed heights and no gaps: 30 for the buttons, 18 for the hint and 52 for the
// route line when no command runs, 100 in all. A change to one row changes what the canvas has to
// hold.
QWidget *PillRootView::makeIdleCard()
{
    auto *card = new QWidget;
    card->setObjectName(u"mac.pill.idleCard"_s);
    QVBoxLayout *layout = column(card, 0);
    auto *buttons = new QWidget;
    QHBoxLayout *buttonRow = row(buttons, 24);
    buttonRow->addStretch();
    auto *dictate = textButton(u"Dictate"_s, PillKit::font(13, QFont::Medium), PillKit::ink());
    dictate->setSymbol(u"mic.fill"_s);
    dictate->setHeight(30);
    dictate->setObjectName(u"mac.pill.dictate"_s);
    const QString key = shortcutLabel(false);
    dictate->setToolTip(u"press and hold "_s + key + u" to talk; release to finish"_s + u". "_s +
                        u"double-press "_s + key +
                        u" for hands-free; double-press again to finish"_s);
    // The callback may be unset, so it is tested at the click. It is read from the environment
    // then, not stored when the card is built.
    connect(dictate, &QAbstractButton::clicked, this, [this] {
        if (m_controller.environment().toggleDictation)
            m_controller.environment().toggleDictation();
    });
    auto *meeting =
        textButton(u"Meeting notes"_s, PillKit::font(13, QFont::Medium), PillKit::ink());
    meeting->setSymbol(u"record.circle"_s);
    meeting->setHeight(30);
    meeting->setObjectName(u"mac.pill.meeting.start"_s);
    connect(meeting, &QAbstractButton::clicked, this, [this] {
        PillMeeting *session = m_controller.environment().meeting;
        if (session)
            session->start();
        // The phase is read again after start(). If it is still idle, the start didn't take hold,
        // and the meeting is opened instead; the same happens when there is no session at all.
        if (!session || session->phase() == PillMeeting::Phase::idle)
            m_controller.onOpenMeeting();
    });
    buttonRow->addWidget(dictate);
    buttonRow->addWidget(meeting);
    buttonRow->addStretch();
    layout->addWidget(fixedHeight(buttons, 30));
    QLabel *hint = PillKit::label(u"double-tap to start or stop hands-free"_s, PillKit::font(11),
                                  PillKit::muted());
    hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(fixedHeight(hint, 18));
    layout->addWidget(makeRouteLine());
    return card;
}

// A command has no format line, so the row shrinks from 52 to 36. The tooltip and the accessible
// name carry the full route text, whichever labels are shown.
QWidget *PillRootView::makeRouteLine()
{
    const bool command = commandRunning();
    MacModel &model = m_controller.model();
    auto *line = new QWidget;
    line->setObjectName(u"mac.pill.route"_s);
    const QString accessibility = routeAccessibilityText();
    line->setToolTip(MacBrand::exactText(accessibility));
    line->setAccessibleName(accessibility);
    QVBoxLayout *layout = column(line, 2, {16, 0, 16, 7});
    const QFont font = PillKit::font(11);
    if (!command)
        layout->addWidget(PillKit::label(model.formatSummary(), font, PillKit::ink()));
    layout->addWidget(PillKit::label(model.speechRouteSummary(), font, PillKit::muted()));
    layout->addWidget(PillKit::label(routeText(), font, PillKit::ink()));
    layout->addStretch();
    return fixedHeight(line, command ? 36 : 52);
}

QWidget *PillRootView::makeCancelSymbol()
{
    auto *cancel = new PillButton(u"cancel"_s, PillButton::Look::symbol);
    cancel->setSymbol(u"xmark"_s);
    cancel->setTitleColour(PillKit::muted());
    cancel->setObjectName(u"mac.pill.cancel"_s);
    connect(cancel, &QAbstractButton::clicked, this, &PillRootView::cancelOperation);
    return cancel;
}

// The screenshot is dropped from the model even when there is no operation controller to cancel.
void PillRootView::cancelOperation()
{
    if (PillOperations *operations = m_controller.environment().operations)
        operations->cancel(false);
    m_controller.model().setScreenshotData(std::nullopt);
}

// Builds both the listening and the finishing card. Listening adds the wave, the elapsed time, the
// stop button and the hint. For dictation its rows come to 44 + 18 + 52 = 114 and those of the
// finishing card to 44 + 52 = 96; a command takes 16 less in both.
QWidget *PillRootView::makeListeningCard(bool listening)
{
    auto *card = new PillCaptureCard;
    card->setObjectName(listening ? u"mac.pill.listeningCard"_s : u"mac.pill.finishingCard"_s);
    // A click on the card toggles dictation in both states, whereas the stop action below is tied
    // to listening.
    card->onClick = [this] {
        if (m_controller.environment().toggleDictation)
            m_controller.environment().toggleDictation();
    };
    // The finishing card carries the action too, but only the listening card stops.
    card->onStop = [this, listening] {
        if (PillOperations *operations = m_controller.environment().operations;
            operations && listening)
            operations->stopListening();
    };
    QVBoxLayout *layout = column(card, 0);
    auto *top = new QWidget;
    QHBoxLayout *topRow = row(top, 12, {16, 0, 16, 0});
    if (listening)
        topRow->addWidget(new WaveBars(&m_controller.model().meter(), true, 9, m_reducedMotion));
    else
        topRow->addWidget(new PulseDots(m_reducedMotion));
    auto *titleRow = new QWidget;
    QHBoxLayout *titleLayout = row(titleRow, 10);
    // The placeholder "listening" is drawn muted so that real words stand out once they arrive.
    // The test trims the text just as listeningTitle() does, so colour and wording change
    // together.
    const bool noWords = m_controller.model().liveText().trimmed().isEmpty();
    auto *title =
        new HeadElidedText(listening ? listeningTitle() : finishingTitle(), PillKit::font(13),
                           listening && noWords ? PillKit::muted() : PillKit::ink());
    title->setObjectName(u"mac.pill.title"_s);
    titleLayout->addWidget(title, 1);
    if (listening)
        titleLayout->addWidget(new Elapsed(m_controller.listeningSince(), PillKit::font(11)));
    topRow->addWidget(titleRow, 1);
    auto *controls = new QWidget;
    QHBoxLayout *controlRow = row(controls, 8);
    if (listening) {
        auto *stop = textButton(u"stop"_s, PillKit::font(11, QFont::Medium), PillKit::ink());
        stop->setObjectName(u"mac.pill.stop"_s);
        // The controller is looked up at the click, so the button does nothing if there is none by
        // then.
        connect(stop, &QAbstractButton::clicked, this, [this] {
            if (PillOperations *operations = m_controller.environment().operations)
                operations->stopListening();
        });
        controlRow->addWidget(stop);
    }
    controlRow->addWidget(makeCancelSymbol());
    topRow->addWidget(controls);
    layout->addWidget(fixedHeight(top, 44));
    if (listening) {
        QLabel *hint =
            PillKit::label(gestureHint(), PillKit::font(11, QFont::Medium), PillKit::ink());
        hint->setObjectName(u"mac.pill.gestureHint"_s);
        hint->setContentsMargins(16, 0, 16, 0);
        hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        layout->addWidget(fixedHeight(hint, 18));
    }
    layout->addWidget(makeRouteLine());
    layout->addStretch();
    // Puts the state, the gesture and the route into one name for the whole card. While dictation
    // is held with the key "fn" it starts "listening. release fn to finish. activate to stop. ".
    card->setAccessibleName((listening ? u"listening. "_s + gestureHint() + u". activate to stop"_s
                                       : finishingTitle()) +
                            u". "_s + routeAccessibilityText());
    return card;
}

// The stretches at both ends keep the row centred. A command shows "cmd" where dictation shows the
// pulsing dots. The rows take 40 + 52 = 92, or 40 + 36 = 76 for a command.
QWidget *PillRootView::makePreparingCard()
{
    const bool command = commandRunning();
    auto *card = new QWidget;
    card->setObjectName(u"mac.pill.preparingCard"_s);
    QVBoxLayout *layout = column(card, 0);
    auto *top = new QWidget;
    QHBoxLayout *topRow = row(top, 12, {16, 0, 16, 0});
    topRow->addStretch();
    if (command)
        topRow->addWidget(
            PillKit::label(u"cmd"_s, PillKit::font(11, QFont::Medium), PillKit::ink()));
    else
        topRow->addWidget(new PulseDots(m_reducedMotion));
    auto *text = PillKit::label(command ? u"command · getting ready"_s : u"getting ready"_s,
                                PillKit::font(13), PillKit::muted());
    text->setObjectName(u"mac.pill.title"_s);
    topRow->addWidget(text);
    auto *cancel = textButton(u"cancel"_s, PillKit::font(11, QFont::Medium), PillKit::muted());
    cancel->setObjectName(u"mac.pill.cancel"_s);
    connect(cancel, &QAbstractButton::clicked, this, &PillRootView::cancelOperation);
    topRow->addWidget(cancel);
    topRow->addStretch();
    layout->addWidget(fixedHeight(top, 40));
    layout->addWidget(makeRouteLine());
    layout->addStretch();
    return card;
}

QWidget *PillRootView::makeDismissButton()
{
    auto *dismiss = new PillButton(u"dismiss"_s, PillButton::Look::symbol);
    dismiss->setSymbol(u"xmark"_s);
    dismiss->setTitleColour(PillKit::muted());
    dismiss->setObjectName(u"mac.pill.dismiss"_s);
    connect(dismiss, &QAbstractButton::clicked, this, &PillRootView::dismiss);
    return dismiss;
}

// Both steps are needed: with the hint still visible, collapsed() would stay false and the idle
// pill would remain open.
void PillRootView::dismiss()
{
    m_controller.hideShortcutHint();
    m_controller.setPhase(PillController::Phase::idle());
}

// The words come from the phase, while the message and most of the actions come from the
// controller's result. Without a result the card still shows the words, the dismiss button and the
// edit button.
QWidget *PillRootView::makeResultCard(const QString &text)
{
    PillOperations *operations = m_controller.environment().operations;
    const std::optional<MacOperationResult> result =
        operations ? operations->result() : std::nullopt;
    auto *card = new QWidget;
    card->setObjectName(u"mac.pill.resultCard"_s);
    QVBoxLayout *layout = column(card, 0);

    auto *header = new QWidget;
    QHBoxLayout *headerRow = row(header, 6, {14, 0, 8, 0});
    headerRow->addWidget(new SymbolView(u"waveform"_s, 12, PillKit::ink()));
    // The result's own kind goes first, as it belongs to the words shown. The controller's kind is
    // the next choice, and dictation stands in when there is no controller.
    const MacOperationKind kind =
        result ? result->kind
               : (operations ? operations->kind() : MacOperationKind(MacOperationKind::dictation));
    headerRow->addWidget(
        PillKit::label(kindLabel(kind), PillKit::font(11, QFont::Medium), PillKit::muted()));
    headerRow->addStretch();
    headerRow->addWidget(makeDismissButton());
    layout->addWidget(fixedHeight(header, 36));

    auto *body = new QWidget;
    QVBoxLayout *bodyLayout = column(body, 9, {14, 0, 14, 14});
    auto *words = new ClampedText(text, PillKit::font(13), PillKit::ink(), 4);
    words->setObjectName(u"mac.pill.resultText"_s);
    bodyLayout->addWidget(words);
    if (result) {
        auto *note = new ClampedText(result->message, PillKit::font(11.5), PillKit::muted(), 2);
        note->setObjectName(u"mac.pill.resultMessage"_s);
        bodyLayout->addWidget(note);
    }

    auto *actions = new QWidget;
    QHBoxLayout *actionRow = row(actions, 8, {0, 2, 0, 0});
    if (result) {
        // The card can still be up when the controller has gone on to another operation. Insert,
        // retry and undo therefore need the result's id to match the current operation and its
        // request to be valid.
        const bool actionable =
            operations && result->id == operations->id() && operations->requestIsValid();
        // The handlers capture the id and not the result, so a click names the result this card
        // was built for.
        const QUuid id = result->id;
        // Insert is left out when there is no text, when the text is already in place, and when
        // the result is marked uncertain. After a transform that can be retried, the button offers
        // the original and stands beside retry.
        if (!result->text.isEmpty() && !result->inserted && !result->uncertain && actionable) {
            auto *insert =
                new PillButton(result->retryTransform ? u"insert original"_s : u"insert"_s,
                               PillButton::Look::prominent);
            insert->setObjectName(u"mac.pill.insert"_s);
            connect(insert, &QAbstractButton::clicked, this, [this, id] {
                // The button is made only when there is a controller, and the handler relies on it
                // still being there at the click. The same holds for retry and undo.
                m_controller.environment().operations->insertAgain(id);
                m_controller.cancelDismissal();
            });
            actionRow->addWidget(insert);
        }
        if (result->retryTransform && actionable) {
            auto *retry = new PillButton(u"retry"_s, PillButton::Look::plain);
            retry->setObjectName(u"mac.pill.retry"_s);
            connect(retry, &QAbstractButton::clicked, this,
                    [this, id] { m_controller.environment().operations->retry(id); });
            actionRow->addWidget(retry);
        }
        // Copying doesn't depend on the operation, so it stays available when the other actions
        // are gone. The title is chosen as the card is built; copiedChanged leads to a rebuild,
        // and that turns "copy" into "copied".
        if (!result->visibleText().isEmpty()) {
            auto *copy = new PillButton(m_controller.copied() == id ? u"copied"_s : u"copy"_s,
                                        PillButton::Look::plain);
            copy->setObjectName(u"mac.pill.copy"_s);
            connect(copy, &QAbstractButton::clicked, this,
                    [this, id] { m_controller.copyResult(id); });
            actionRow->addWidget(copy);
        }
        // Undo needs the receipt of the result as well as an operation that is still current.
        if (result->receipt && actionable) {
            auto *undo = new PillButton(u"undo"_s, PillButton::Look::plain);
            undo->setObjectName(u"mac.pill.undo"_s);
            connect(undo, &QAbstractButton::clicked, this,
                    [this, id] { m_controller.environment().operations->undo(id); });
            actionRow->addWidget(undo);
        }
    }
    auto *edit =
        textButton(u"edit in talmora"_s, PillKit::font(12, QFont::Medium), PillKit::muted());
    edit->setObjectName(u"mac.pill.edit"_s);
    // Leaving the phase can replace this card while its button is still in the click. That works
    // because refresh() deletes the old card later and the handler belongs to the view.
    connect(edit, &QAbstractButton::clicked, this, [this] {
        m_controller.setPhase(PillController::Phase::idle());
        m_controller.onOpen();
    });
    actionRow->addWidget(edit);
    actionRow->addStretch();
    bodyLayout->addWidget(actions);
    bodyLayout->addStretch();
    layout->addWidget(body, 1);
    return card;
}

QWidget *PillRootView::makeDoneCard(const QString &label)
{
    PillOperations *operations = m_controller.environment().operations;
    const std::optional<MacOperationResult> result =
        operations ? operations->result() : std::nullopt;
    // Undo is offered only for a result with a receipt. Its id is copied out here, so the handler
    // doesn't depend on the controller's result staying the same.
    const std::optional<QUuid> undoID =
        result && result->receipt ? std::optional(result->id) : std::nullopt;
    auto *card = new QWidget;
    card->setObjectName(u"mac.pill.doneCard"_s);
    QHBoxLayout *layout = row(card, 12, {16, 0, 16, 0});
    layout->addStretch();
    layout->addWidget(new SymbolView(u"checkmark"_s, 14, PillKit::ink()));
    QLabel *text = PillKit::label(label, PillKit::font(13), PillKit::ink());
    text->setObjectName(u"mac.pill.doneLabel"_s);
    layout->addWidget(text);
    if (undoID) {
        auto *undo = textButton(u"undo"_s, PillKit::font(11, QFont::Medium), PillKit::ink());
        undo->setObjectName(u"mac.pill.undo"_s);
        connect(undo, &QAbstractButton::clicked, this,
                [this, id = *undoID] { m_controller.environment().operations->undo(id); });
        layout->addWidget(undo);
    }
    layout->addStretch();
    return card;
}

// Shows the message with up to two fixes. A blocked rewrite brings its own pair of choices; for
// anything else the fix is derived from the wording of the message.
QWidget *PillRootView::makeErrorCard(const QString &message)
{
    MacModel &model = m_controller.model();
    auto *card = new QWidget;
    card->setObjectName(u"mac.pill.errorCard"_s);
    card->setAccessibleName(message);
    QHBoxLayout *layout = row(card, 9, {14, 13, 8, 13});
    auto *symbol = new SymbolView(u"exclamationmark.circle.fill"_s, 14, PillKit::alert());
    layout->addWidget(symbol, 0, Qt::AlignTop);
    auto *content = new QWidget;
    QVBoxLayout *contentLayout = column(content, 6);
    auto *text = new ClampedText(message, PillKit::font(12.5), PillKit::ink(), 3);
    text->setObjectName(u"mac.pill.errorMessage"_s);
    contentLayout->addWidget(text);
    auto *fixes = new QWidget;
    QHBoxLayout *fixRow = row(fixes, 10);
    const QFont fixFont = PillKit::font(12, QFont::DemiBold);
    // The helper captures the locals by reference, so it may be used only inside this method. The
    // action is moved into the connection and lives on with the button.
    const auto addFix = [&](const QString &title, const QString &name,
                            std::function<void()> action) {
        auto *button = textButton(title, fixFont, PillKit::ink());
        if (!name.isEmpty())
            button->setObjectName(name);
        connect(button, &QAbstractButton::clicked, this, std::move(action));
        fixRow->addWidget(button);
    };
    // The model's reason takes precedence over the message text. Local cleanup is offered in both
    // cases; the second button depends on whether the route has a conflict.
    if (model.rewriteBlockedReason()) {
        addFix(u"use local cleanup"_s, u"mac.pill.useLocal"_s, [this] {
            // The setting is changed before the card is dismissed, so what is built for the idle
            // phase already reads the new choice.
            m_controller.model().useLocalProcessing();
            dismiss();
        });
        if (model.dictationRoute().conflict) {
            addFix(u"use AI rewrite"_s, u"mac.pill.useAI"_s, [this] {
                m_controller.model().useAIRewrite();
                dismiss();
            });
        } else {
            addFix(u"account & privacy"_s, u"mac.pill.account"_s, [this] {
                m_controller.model().showAccountSettings();
                dismiss();
            });
        }
    } else {
        // A message such as "Allow the microphone in System Settings" yields the button "open
        // microphone settings". One with none of the known words yields no title, and the card
        // then has only its dismiss button.
        const PillRecoveryAction action = recoveryAction(message);
        if (const std::optional<QString> fix = title(action)) {
            addFix(*fix, u"mac.pill.recovery"_s,
                   [this, action] { m_controller.openPrivacySettings(action); });
        }
    }
    fixRow->addStretch();
    contentLayout->addWidget(fixes);
    contentLayout->addStretch();
    layout->addWidget(content, 1);
    layout->addWidget(makeDismissButton(), 0, Qt::AlignTop);
    return card;
}

// The height is 26 when the line sits under another card and 42 when it is part of the meeting's
// own card.
QWidget *PillRootView::makeMeetingLine(int height)
{
    PillMeeting *meeting = m_controller.environment().meeting;
    // A missing meeting is treated as idle.
    const PillMeeting::Phase phase = meeting ? meeting->phase() : PillMeeting::Phase::idle;
    auto *line = new QWidget;
    line->setObjectName(u"mac.pill.meetingLine"_s);
    QHBoxLayout *layout = row(line, 8, {16, 0, 16, 0});
    auto *dot =
        new PillDot(phase == PillMeeting::Phase::recording ? PillKit::alert() : PillKit::muted());
    layout->addWidget(dot);
    const QFont font = PillKit::font(12, QFont::Medium);
    QString title;
    switch (phase) {
    case PillMeeting::Phase::recording:
        title = u"Meeting"_s;
        break;
    case PillMeeting::Phase::starting:
        title = u"Starting meeting…"_s;
        break;
    case PillMeeting::Phase::writing:
        title = u"Saving meeting…"_s;
        break;
    case PillMeeting::Phase::idle:
        // An idle meeting gets a line only when the controller still shows it, so the title asks
        // for attention instead of naming an activity.
        title = u"Meeting needs attention"_s;
        break;
    }
    layout->addWidget(PillKit::label(title, font, PillKit::ink()));
    // The meeting can't be null here, since without one the phase above is idle.
    if (phase == PillMeeting::Phase::recording)
        layout->addWidget(new Elapsed(meeting->since(), font));
    layout->addStretch();
    auto *open = textButton(u"Open notes"_s, font, PillKit::ink());
    open->setObjectName(u"mac.pill.meeting.open"_s);
    connect(open, &QAbstractButton::clicked, this, [this] { m_controller.onOpenMeeting(); });
    layout->addWidget(open);
    return fixedHeight(line, height);
}

// The line alone is 42 high. Hovering adds a row of controls above it, which makes 84; the
// hovering signal rebuilds the card in between.
QWidget *PillRootView::makeMeetingCard()
{
    PillMeeting *meeting = m_controller.environment().meeting;
    auto *card = new QWidget;
    card->setObjectName(u"mac.pill.meetingCard"_s);
    QVBoxLayout *layout = column(card, 0);
    if (m_controller.hovering() && meeting) {
        auto *controls = new QWidget;
        QHBoxLayout *controlRow = row(controls, 12, {16, 0, 16, 0});
        // This text holds until computer audio is heard. A problem is tested before that, so it
        // shows even when both sources are working.
        QString status = u"Microphone · no computer audio heard yet"_s;
        if (meeting->problem())
            status = u"Check notes · attention needed"_s;
        else if (meeting->hearsSystemAudio())
            status = u"Microphone + computer audio"_s;
        QLabel *statusLabel = PillKit::label(status, PillKit::font(11), PillKit::muted());
        statusLabel->setObjectName(u"mac.pill.meetingStatus"_s);
        controlRow->addWidget(statusLabel);
        controlRow->addStretch();
        const QFont font = PillKit::font(12, QFont::Medium);
        // The phase picks the one button that makes sense: stop a recording, cancel a start, or
        // clear the problem of an idle meeting. Writing has no button, so saving can't be
        // interrupted from here.
        switch (meeting->phase()) {
        case PillMeeting::Phase::recording: {
            auto *stop = textButton(u"Stop"_s, font, PillKit::ink());
            stop->setObjectName(u"mac.pill.meeting.stop"_s);
            // The meeting is the context of the connection, so the connection ends with the
            // meeting and the captured pointer isn't used after that.
            connect(stop, &QAbstractButton::clicked, meeting,
                    [meeting] { meeting->stop(std::nullopt); });
            controlRow->addWidget(stop);
            break;
        }
        case PillMeeting::Phase::starting: {
            auto *cancel = textButton(u"Cancel"_s, font, PillKit::ink());
            cancel->setObjectName(u"mac.pill.meeting.cancel"_s);
            connect(cancel, &QAbstractButton::clicked, meeting, [meeting] { meeting->cancel(); });
            controlRow->addWidget(cancel);
            break;
        }
        case PillMeeting::Phase::idle: {
            auto *dismissProblem = textButton(u"Dismiss"_s, font, PillKit::ink());
            dismissProblem->setObjectName(u"mac.pill.meeting.dismiss"_s);
            connect(dismissProblem, &QAbstractButton::clicked, meeting,
                    [meeting] { meeting->setProblem(std::nullopt); });
            controlRow->addWidget(dismissProblem);
            break;
        }
        case PillMeeting::Phase::writing:
            break;
        }
        layout->addWidget(fixedHeight(controls, 42));
    }
    layout->addWidget(makeMeetingLine(42));
    return card;
}

// Gives the card its final size and place at once and leaves only the body to animate. The text is
// therefore laid out once and is uncovered as the body grows, instead of wrapping anew at each
// step.
void PillRootView::placeCard()
{
    const QSize target = cardSize();
    if (m_card) {
        // The rectangle is in panel coordinates, but the card lives in the body. With the target
        // at x 40 and the body still at x 60, the card goes to x -20 and its left part stays
        // clipped until the body arrives.
        m_card->setGeometry(pillContentRect(size(), target, m_controller.layoutPlacement())
                                .translated(-m_body->pos()));
    }
    moveBody(target);
    update();
}

// The body moves to the card's size; off screen, or the first time, it is there at once.
void PillRootView::moveBody(QSize target)
{
    const bool running = m_sizeAnimation.state() == QAbstractAnimation::Running;
    // A running animation with the same target is left alone. Rebuilds can come quickly while
    // words arrive, and a restart each time would keep the body from reaching its size.
    if (running && m_sizeAnimation.endValue().toSize() == target)
        return;
    m_sizeAnimation.stop();
    if (!isVisible() || !m_bodySize.isValid() || m_bodySize == target) {
        // followBody() is needed even when the size is unchanged, because the panel's size or the
        // placement may have moved the rectangle.
        m_bodySize = target;
        followBody();
        return;
    }
    const StageMotion motion = StageMotion::forReducedMotion(reducedMotion());
    m_sizeAnimation.setDuration(int(motion.duration.count()));
    m_sizeAnimation.setEasingCurve(motion.curve);
    // m_bodySize holds the last size shown, so a change of target in mid-movement carries on from
    // there without a jump.
    m_sizeAnimation.setStartValue(m_bodySize);
    m_sizeAnimation.setEndValue(target);
    m_sizeAnimation.start();
}

// The clip, the background and the outline are all derived from this rectangle, which follows the
// animated size and not the card's target size.
QRect PillRootView::bodyRect() const
{
    return pillContentRect(size(), m_bodySize, m_controller.layoutPlacement());
}

QPainterPath PillRootView::bodyShape() const
{
    const QRectF body = bodyRect();
    // The corner radius is limited to half the height: a body 30 high gets 15 and so fully round
    // ends, while one 100 high gets 22.
    const double radius = std::min(22.0, body.height() * 0.5);
    QPainterPath shape;
    shape.addRoundedRect(body, radius, radius);
    return shape;
}

// The cards show only inside the body, which may still be on its way to the card's size: they
// are children of a widget that is the body, so the body's edge clips them. (A mask on a card
// that fades would be drawn offset by the mask's corner.)
void PillRootView::followBody()
{
    const QRect body = bodyRect();
    if (m_body->geometry() != body) {
        // The shift is the old corner minus the new one. If the body moves from x 60 to x 50, a
        // card at -20 goes to -10, and on the panel it stays at 40. Cards that are fading out are
        // children too and are shifted as well.
        const QPoint shift = m_body->pos() - body.topLeft();
        m_body->setGeometry(body);
        // The cards keep their place on the panel while the body that clips them moves.
        for (QWidget *card : m_body->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            card->move(card->pos() + shift);
    }
    // Sent even when the geometry is the same as before, so a receiver must not take it as proof
    // of a change.
    Q_EMIT bodyChanged();
}

// The place of card and body is computed from the panel's size, so both are worked out again.
void PillRootView::resizeEvent(QResizeEvent *event)
{
    placeCard();
    QWidget::resizeEvent(event);
}

// A soft shadow 4 down that fades out over 12: nested outlines 1 apart, each adding a little
// black, so that the darkness falls off smoothly (quadratically) and no band shows.
void PillRootView::paintShadow(QPainter &painter, const QRectF &body, double radius)
{
    // The lowest outline reaches reach + 4 below the body, which is exactly pillShadowRoom.
    constexpr int reach = pillShadowRoom - 4;
    constexpr double darkest = 0.24;
    // With a reach of 12, the darkness is 0.24 at the body's edge, 0.06 at a distance of 6 and 0
    // at 12.
    const auto darkness = [](double distance) {
        const double left = 1 - distance / reach;
        return darkest * left * left;
    };
    // The outlines overlap, so a point is darkened by those that contain it. The differences add
    // up to about darkness(0) at the edge, while the outermost adds only 0.24 / 144. Drawing reach
    // outlines and starting at 1 keeps both ends of the curve in step.
    for (int i = reach; i >= 1; --i) {
        QPainterPath outline;
        // Adding 4 to both the top and the bottom moves the outline down without making it taller.
        // The radius grows with i, so the corners stay concentric.
        outline.addRoundedRect(body.adjusted(-i, -i + 4, i, i + 4), radius + i, radius + i);
        painter.fillPath(outline, QColor::fromRgbF(0, 0, 0, darkness(i - 1) - darkness(i)));
    }
}

// Paints only the pill itself; the cards are child widgets and are drawn over it.
void PillRootView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = bodyRect();
    const double radius = std::min(22.0, body.height() * 0.5);
    const QPainterPath shape = bodyShape();
    // The look follows the state at once, while the size may still be animating. A collapsed pill
    // has no shadow and a white fill at about a third of full opacity; an open one has the dark
    // fill and a faint light edge.
    const bool isCollapsed = collapsed();
    if (!isCollapsed)
        paintShadow(painter, body, radius);
    painter.fillPath(shape, isCollapsed ? QColor(255, 255, 255, 87) : PillKit::dark());
    painter.setPen(isCollapsed ? QPen(QColor(0, 0, 0, 46), 0.5)
                               : QPen(QColor(255, 255, 255, 26), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

} // namespace talmora
