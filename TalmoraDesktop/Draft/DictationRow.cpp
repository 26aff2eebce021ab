/*
 * Builds the row that starts and stops dictation and shows its progress, together with a menu that
 * brings outside text or a screenshot into the draft. Clicks and menu choices only call the model.
 * The model's change signals then lead back to refresh, which works out the whole appearance again
 * from the capture state and the busy flag. The ring may live in a widget outside the row, so an
 * event filter keeps it lined up with the button. Shortcut names come from an optional Shortcuts
 * object and stay empty without it.
 */
#include "Draft/DictationRow.h"

#include "Brand/Brand.h"
#include "Brand/Elapsed.h"
#include "Brand/Pieces.h"
#include "Brand/TypeScale.h"
#include "Brand/WaveBars.h"
#include "ChoiceViews/DictationRouteView.h"
#include "ChoiceViews/ModelWatch.h"
#include "ChoiceViews/PickerButton.h"
#include "Desktop/Shortcuts.h"
#include "Draft/ListeningRing.h"
#include "Draft/ShortcutHint.h"
#include "Model/AppModel.h"
#include "Model/OperationControls.h"
#include "WritingChoices/DictationRoute.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

using CaptureState = AppModel::CaptureState;

// The live level's capsule: near-black in both appearances.
class LevelCapsule : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The corner radius is half the height, so the ends are half circles: at the 32 pixels set in
    // makeCaptureStatus, the radius is 16.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x05, 0x05, 0x05));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
};

} // namespace

// Every child that refresh touches has to exist before the first refresh at the end. A given
// ringParent must already be an ancestor of this row, because that refresh maps the button's
// position into it.
DictationRow::DictationRow(AppModel &model, DraftEnvironment environment, QWidget *ringParent,
                           QWidget *parent)
    : QWidget(parent), m_model(model), m_environment(environment)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(14);

    m_button = new BrandButton(QString(), BrandButton::Kind::accent, true, this);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_button->setObjectName(u"mac.dictation"_s);
    connect(m_button, &QAbstractButton::clicked, this, [this] { m_model.toggleDictation(); });
    // The rings follow the button wherever the layout moves it or this row.
    m_button->installEventFilter(this);
    installEventFilter(this);
    m_row->addWidget(m_button);
    m_ring = new ListeningRing(environment.reduceMotion, ringParent ? ringParent : this);
    m_ring->hide();

    // Created empty, then filled by the same function that later handles changed bindings.
    m_shortcutHint = new ShortcutHint({}, QString(), QString(), this);
    refreshShortcutHint();
    m_row->addWidget(m_shortcutHint);
    // This call also sets m_bars, m_elapsed and m_gestureHint, which refreshStatus uses without a
    // null check.
    m_captureStatus = makeCaptureStatus();
    m_row->addWidget(m_captureStatus);
    m_row->addStretch();

    m_bringIn = new PickerButton(this);
    m_bringIn->setObjectName(u"mac.bringIn"_s);
    m_bringIn->setText(u"bring in"_s);
    m_bringIn->setAutoRaise(true);
    m_bringIn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QPalette ink = m_bringIn->palette();
    ink.setColor(QPalette::ButtonText, Brand::palette().ink);
    m_bringIn->setPalette(ink);
    auto *menu = new QMenu(m_bringIn);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // The entries are rebuilt at each opening because the first title names the previous
        // application, which can change in between. Without the clearing, every opening would add
        // three more.
        clearMenu(*menu);
        connect(menu->addAction(bringInSelectionTitle()), &QAction::triggered, this,
                [this] { m_model.importSelection(); });
        connect(menu->addAction(u"what i copied"_s), &QAction::triggered, this,
                [this] { m_model.importClipboard(); });
        connect(menu->addAction(u"a screenshot to reply to…"_s), &QAction::triggered, this,
                [this] { m_model.setShowingScreenshot(true); });
    });
    m_bringIn->setMenu(menu);
    m_row->addWidget(m_bringIn);

    watchModel(model, this, [this] { refresh(); });
    connect(&model, &AppModel::recordingSinceChanged, this, [this] { refresh(); });
    connect(&model, &AppModel::dictationHeldChanged, this, [this] { refresh(); });
    if (environment.shortcuts)
        connect(environment.shortcuts, &Shortcuts::bindingsChanged, this, [this] {
            // refresh updates the tooltip and gesture hint but not the key caps, so a changed
            // binding needs both calls.
            refreshShortcutHint();
            refresh();
        });
    refresh();
}

DictationRow::ButtonLook DictationRow::buttonLook(int captureState)
{
    switch (CaptureState(captureState)) {
    case CaptureState::idle:
        return {u"start dictation"_s, u"waveform"_s, true};
    case CaptureState::preparing:
        return {u"cancel setup"_s, u"stop.fill"_s, true};
    case CaptureState::recording:
        return {u"stop dictation"_s, u"stop.fill"_s, true};
    // Finishing shares the return below the switch, so a value outside the enumeration also gives
    // a disabled button.
    case CaptureState::finishing:
        break;
    }
    return {u"finishing…"_s, u"stop.fill"_s, false};
}

QString DictationRow::dictateLabel() const
{
    return m_environment.shortcuts ? m_environment.shortcuts->label(Shortcuts::Action::dictate)
                                   : QString();
}

// During a capture the wait text describes the route that dictation is using; when idle it
// describes the route of the current writing choices, which the next start would take.
QString DictationRow::buttonHelp() const
{
    const bool capturing = m_model.draftCaptureState() != CaptureState::idle;
    const DictationRoute route =
        capturing ? m_model.dictationRoute() : m_model.currentWriting().route();
    return u"click to start or stop. press and hold "_s + dictateLabel() +
           u" to talk, or double-tap it to start or stop hands-free. "_s +
           DictationRouteView::waitText(route) + u". "_s +
           (m_model.cloudSpeech() ? DictationRouteView::onlineSpeechText.toString()
                                  : DictationRouteView::localSpeechText.toString());
}

QString DictationRow::gestureHint() const
{
    const OperationControls *operations = m_environment.operations;
    // A running command is checked first, since its recording ends by releasing the command
    // shortcut and not the dictate one. After that, a held dictation ends on release and a
    // hands-free one on a double tap.
    if (operations && !operations->state().isAtRest() &&
        operations->kind() == OperationKind::command) {
        const QString command = m_environment.shortcuts
                                    ? m_environment.shortcuts->label(Shortcuts::Action::command)
                                    : QString();
        return u"release "_s + command + u" to finish"_s;
    }
    if (m_model.dictationHeld())
        return u"release "_s + dictateLabel() + u" to finish"_s;
    return u"double-tap "_s + dictateLabel() + u" to stop"_s;
}

QString DictationRow::bringInSelectionTitle() const
{
    const std::optional<RunningApplication> &previous = m_model.previousApp();
    // No previous application, one without a name and one with an empty name all fall back to "the
    // last app".
    const QString name = previous && previous->localizedName && !previous->localizedName->isEmpty()
                             ? *previous->localizedName
                             : u"the last app"_s;
    // Menu titles treat an ampersand as a mnemonic marker, so an application name containing one
    // needs this step to show in full.
    return Brand::literalAmpersands(u"the text i selected in "_s + name);
}

void DictationRow::refresh()
{
    const CaptureState state = m_model.draftCaptureState();
    const ButtonLook look = buttonLook(int(state));
    m_button->setText(look.title);
    m_button->setSymbol(look.symbol);
    // An operation that captures no speech (a rewrite, an insertion) shows as busy here: the
    // start would be refused until it ends.
    m_button->setEnabled(look.enabled && !(m_model.busy() && state == CaptureState::idle));
    m_button->setToolTip(Brand::exactText(buttonHelp()));
    m_button->setAccessibleName(look.title);

    m_ring->setVisible(state == CaptureState::recording);
    placeRing();
    refreshStatus();
    // Stricter than the dictation button: while recording with the model busy, that button stays
    // enabled so the recording can be stopped, but nothing can be brought in.
    m_bringIn->setEnabled(!m_model.busy() && state == CaptureState::idle);
}

// The shortcut hint and the capture status replace each other, so just one shows at a time. While
// preparing or finishing, the capsule stays up with inactive bars and no clock or gesture hint.
void DictationRow::refreshStatus()
{
    const CaptureState state = m_model.draftCaptureState();
    const bool recording = state == CaptureState::recording;
    m_shortcutHint->setVisible(state == CaptureState::idle);
    m_captureStatus->setVisible(state != CaptureState::idle);
    m_bars->setActive(recording);
    m_elapsed->setVisible(recording);
    m_elapsed->setSince(m_model.recordingSince());
    m_gestureHint->setVisible(recording);
    if (recording)
        m_gestureHint->setText(gestureHint());
}

void DictationRow::refreshShortcutHint()
{
    const Shortcuts *shortcuts = m_environment.shortcuts;
    const Shortcuts::Action dictate = Shortcuts::Action::dictate;
    m_shortcutHint->setKeys(shortcuts ? shortcuts->keyCaps(dictate) : QStringList(), dictateLabel(),
                            shortcuts ? shortcuts->spokenKeyCaps(dictate) : QString());
}

QWidget *DictationRow::makeCaptureStatus()
{
    auto *status = new QWidget(this);
    QVBoxLayout *column = Pieces::column(status, 3);

    auto *capsule = new LevelCapsule(status);
    capsule->setObjectName(u"mac.dictation.level"_s);
    capsule->setFixedHeight(32);
    // As wide as what it shows: the clock comes and goes with the recording.
    capsule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QHBoxLayout *level = Pieces::row(capsule, 10, QMargins(12, 0, 12, 0));
    m_bars = new WaveBars(&m_model.meter(), false, 9, m_environment.reduceMotion, capsule);
    level->addWidget(m_bars);
    m_elapsed =
        new Elapsed(m_model.recordingSince(), TypeScale::monospaced(TypeScale::caption), capsule);
    m_elapsed->setObjectName(u"mac.dictation.elapsed"_s);
    level->addWidget(m_elapsed);
    // Left alignment keeps the fixed-width capsule at the column's edge; otherwise it would be
    // centred above a wider hint.
    column->addWidget(capsule, 0, Qt::AlignLeft);

    m_gestureHint = Pieces::label(QString(), TypeScale::font(TypeScale::caption),
                                  Brand::palette().secondaryText, false, status);
    m_gestureHint->setObjectName(u"mac.dictation.gestureHint"_s);
    column->addWidget(m_gestureHint);
    return status;
}

// The row watches itself as well as the button: when the ring's parent lies outside, moving the
// row shifts the button there without a move event of its own. The event is passed on, not
// consumed.
bool DictationRow::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_button || watched == this) &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeRing();
    return QWidget::eventFilter(watched, event);
}

void DictationRow::placeRing()
{
    if (!m_ring || !m_ring->parentWidget())
        return;
    QWidget *ringParent = m_ring->parentWidget();
    // The ring needs the button's rectangle in its own parent's coordinates. With the row at (40,
    // 100) in that parent and the button at (0, 6) in the row, the result starts at (40, 106).
    const QRect button(m_button->mapTo(ringParent, QPoint(0, 0)), m_button->size());
    m_ring->surround(button);
    // stackUnder works only between siblings, which ring and button are only when the row is the
    // ring's parent. Elsewhere the ring goes behind all of that parent's children, including the
    // one that holds the row.
    if (ringParent == this)
        m_ring->stackUnder(m_button);
    else
        m_ring->lower();
}

} // namespace talmora
