/*
 * Builds the whole draft section once, in the constructor, and from then on only shows, hides,
 * enables and relabels what it built. Presses go to the model or to a small view flag, and
 * refresh() works out every visible state again from the model, so no handler has to know which
 * pieces its action touches. Recovery words change far more often, so they take the shorter path
 * through refreshRecovery(). Accessibility trust is the one outside state kept here: checkTrust()
 * reads it again when the application becomes active and when the answer timer runs out.
 */
#include "Draft/DraftView.h"

#include "Accessibility.h"
#include "Brand/Brand.h"
#include "Brand/ClampedText.h"
#include "Brand/Pieces.h"
#include "Brand/TypeScale.h"
#include "ChoiceViews/DictationProcessingPicker.h"
#include "ChoiceViews/DictationRouteProblem.h"
#include "ChoiceViews/DictationRouteView.h"
#include "ChoiceViews/FormatPreferencesView.h"
#include "ChoiceViews/ModelWatch.h"
#include "Draft/DictationRow.h"
#include "Draft/DraftEditor.h"
#include "Draft/DraftToolbar.h"
#include "Model/AppModel.h"
#include "Shared/SharedStore.h"
#include "WritingChoices/DictationRoute.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

using CaptureState = AppModel::CaptureState;

// A row outlined by a hairline in the card shape.
class OutlinedRow : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // A pen one unit wide lies centred on its path, so the shape is drawn half a unit inside the
    // widget. In a row 200 wide the outline runs from 0.5 to 199.5 and its stroke covers 0 to 200;
    // without the inset its outer half would be cut off.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Brand::palette().hairline, 1));
        painter.drawPath(Brand::cardShape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
    }
};

} // namespace

// Delegates with the live environment, so the widgets are built and connected in one place
// whichever constructor is used.
DraftView::DraftView(AppModel &model, QWidget *parent)
    : DraftView(model, DraftEnvironment::live(nullptr, nullptr), parent)
{
}

// The order matters: refresh() uses the member pointers without null checks, so every make
// function must have run before it, and the watchers are connected only once the pieces exist. The
// connections have this view as their context and end with it.
DraftView::DraftView(AppModel &model, DraftEnvironment environment, QWidget *parent)
    : QWidget(parent), m_model(model), m_environment(environment)
{
    setObjectName(u"mac.draftSection"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 20, 28, 18);
    column->setSpacing(12);
    column->addWidget(makeHeader());
    m_recoveryBanner = makeRecoveryBanner();
    column->addWidget(m_recoveryBanner);
    m_editor = new DraftEditor(model, environment, this);
    connect(m_editor, &DraftEditor::clearRequested, this, [this] { confirmClear(); });
    // The editor alone has a stretch factor in this column, so spare height goes to it and the
    // rows around it keep their own.
    column->addWidget(m_editor, 1);
    m_originalRow = makeOriginalRow();
    column->addWidget(m_originalRow);
    m_toolbar = new DraftToolbar(model, environment, this);
    column->addWidget(m_toolbar);
    column->addWidget(makeFooterNotes());

    // Read before the first refresh(), which decides from it whether the accessibility notice
    // shows.
    m_trusted = m_environment.accessibility->isTrusted();
    // The user may turn accessibility on in the desktop's settings while this window is in the
    // background, so coming back to the front is the moment to ask again.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    checkTrust();
            });
    watchModel(model, this, [this] { refresh(); });
    watchDraftEmptiness(model, this, [this] { refresh(); });
    // Every partial transcript changes the words kept for recovery: only the banner follows.
    connect(&model, &AppModel::recoveryChanged, this, [this] { refreshRecovery(); });
    // Several labels and the options button were made with empty text, and rows such as the
    // recovery banner were made visible. This first pass gives them their words and hides what
    // does not apply.
    refresh();
}

// Besides returning the header, this fills the members refresh() and toggleOptions() work on: the
// options button and panel, the route view, the app route line and the route problem.
QWidget *DraftView::makeHeader()
{
    auto *header = new QWidget(this);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(9);
    column->addWidget(new DictationRow(m_model, m_environment, this, header));
    column->addWidget(makeWritingOptionsRow());

    m_optionsPanel = new QWidget(header);
    m_optionsPanel->setObjectName(u"mac.writingOptionsPanel"_s);
    auto *panel = new QVBoxLayout(m_optionsPanel);
    panel->setContentsMargins(12, 4, 12, 4);
    // toggleOptions() fetches this effect back from the panel and casts it without a check, so the
    // panel must keep an opacity effect for its whole life. The panel owns it. The panel's layout
    // stays empty here, which is how toggleOptions() knows that it has not been opened yet.
    m_optionsPanel->setGraphicsEffect(new QGraphicsOpacityEffect(m_optionsPanel));
    m_optionsPanel->hide();
    column->addWidget(m_optionsPanel);

    m_routeView = new DictationRouteView(m_model, false, false, true, header);
    column->addWidget(m_routeView);
    m_appRouteLine = makeAppRouteLine();
    column->addWidget(m_appRouteLine);
    m_routeProblem = new DictationRouteProblem(m_model, false, header);
    column->addWidget(m_routeProblem);
    return header;
}

// The row starts as a child of this view; adding it to the header's layout makes the header its
// parent. The button has no text until refresh() names it after the current style.
QWidget *DraftView::makeWritingOptionsRow()
{
    auto *rowWidget = new QWidget(this);
    QHBoxLayout *row = Pieces::row(rowWidget, 12);
    row->addWidget(new DictationProcessingPicker(m_model, rowWidget));
    m_optionsButton = new BrandButton(QString(), BrandButton::Kind::quiet, false, rowWidget);
    m_optionsButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_optionsButton->setObjectName(u"mac.writingOptions"_s);
    m_optionsButton->setSymbol(u"slider.horizontal.3"_s);
    connect(m_optionsButton, &QAbstractButton::clicked, this, [this] { toggleOptions(); });
    row->addWidget(m_optionsButton);
    row->addStretch();
    return rowWidget;
}

// Names the app whose own writing choices apply. The text stays empty until refresh() finds such
// an app. "use defaults" only tells the model to clear those choices; the line goes when a later
// refresh() gets no app name.
QWidget *DraftView::makeAppRouteLine()
{
    auto *line = new QWidget(this);
    QHBoxLayout *row = Pieces::row(line, 6);
    m_appRouteText = Pieces::label(QString(), TypeScale::font(TypeScale::caption),
                                   Brand::palette().secondaryText, true, line);
    m_appRouteText->setObjectName(u"mac.route.destinationPreview"_s);
    row->addWidget(m_appRouteText);
    QAbstractButton *useDefaults = Pieces::textButton(u"use defaults"_s, line);
    useDefaults->setObjectName(u"mac.draft.useDefaults"_s);
    connect(useDefaults, &QAbstractButton::clicked, this,
            [this] { m_model.clearWritingChoicesForApp(); });
    row->addWidget(useDefaults);
    row->addStretch();
    return line;
}

// The words here are fixed; whether the banner is seen is decided in refreshRecovery() alone.
QWidget *DraftView::makeRecoveryBanner()
{
    auto *banner = new QWidget(this);
    banner->setObjectName(u"mac.draft.recovery"_s);
    QHBoxLayout *row = Pieces::row(banner, 10);
    row->addWidget(Pieces::label(u"your last recording was cut off. its words are saved."_s,
                                 TypeScale::font(TypeScale::body), Brand::palette().ink, true,
                                 banner));
    auto *recover = new BrandButton(u"recover"_s, BrandButton::Kind::quiet, false, banner);
    recover->setObjectName(u"mac.draft.recover"_s);
    recover->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(recover, &QAbstractButton::clicked, this, [this] { m_model.recoverUnfinishedWords(); });
    row->addWidget(recover);
    row->addStretch();
    return banner;
}

// Shows the text a rewrite replaced. refresh() shows the row while the model holds an undo draft,
// and "restore original" asks the model to put it back. The button is also kept in m_restore so
// that it can be disabled while the row stays readable.
QWidget *DraftView::makeOriginalRow()
{
    auto *rowWidget = new OutlinedRow(this);
    rowWidget->setObjectName(u"mac.draft.original"_s);
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    const QColor secondary = Brand::palette().secondaryText;
    texts->addWidget(Pieces::label(u"original"_s, TypeScale::monospaced(TypeScale::caption),
                                   secondary, true, rowWidget));
    // At most three lines, the last ending in "…" where the original goes on.
    m_originalText =
        new ClampedText(QString(), TypeScale::font(TypeScale::body), secondary, 3, rowWidget);
    m_originalText->setObjectName(u"mac.draft.originalText"_s);
    texts->addWidget(m_originalText);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    auto *restore =
        new BrandButton(u"restore original"_s, BrandButton::Kind::quiet, false, rowWidget);
    restore->setObjectName(u"mac.restore"_s);
    restore->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(restore, &QAbstractButton::clicked, this, [this] { m_model.restoreUndoDraft(); });
    row->addWidget(restore, 0, Qt::AlignTop);
    m_restore = restore;
    return rowWidget;
}

// Makes three notes that come and go separately: the accessibility notice with its button, the
// help that may follow it, and the privacy line.
QWidget *DraftView::makeFooterNotes()
{
    auto *notes = new QWidget(this);
    auto *column = new QVBoxLayout(notes);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    const QColor secondary = Brand::palette().secondaryText;

    m_accessibilityNotice = new QWidget(notes);
    m_accessibilityNotice->setObjectName(u"mac.draft.accessibilityNotice"_s);
    QHBoxLayout *row = Pieces::row(m_accessibilityNotice, 6);
    const QFont caption = TypeScale::font(TypeScale::caption);
    row->addWidget(
        Pieces::label(QString(accessibilityText), caption, secondary, true, m_accessibilityNotice));
    auto *enable =
        new BrandButton(u"enable…"_s, BrandButton::Kind::quiet, false, m_accessibilityNotice);
    enable->setObjectName(u"mac.draft.enableAccessibility"_s);
    enable->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(enable, &QAbstractButton::clicked, this, [this] { askForAccessibility(); });
    row->addWidget(enable);
    row->addStretch();
    column->addWidget(m_accessibilityNotice);
    m_accessibilityHelp =
        Pieces::label(QString(accessibilityHelpText), caption, secondary, true, notes);
    m_accessibilityHelp->setObjectName(u"mac.draft.accessibilityHelp"_s);
    column->addWidget(m_accessibilityHelp);
    // One timer serves every press of "enable…": starting it while it runs begins the wait anew,
    // so the help is judged from the latest press.
    m_trustAnswerTimer = new QTimer(this);
    m_trustAnswerTimer->setSingleShot(true);
    m_trustAnswerTimer->setInterval(accessibilityAnswerMs);
    connect(m_trustAnswerTimer, &QTimer::timeout, this, [this] {
        // Set before checkTrust(), whose refresh() reads this flag to decide whether the help
        // shows.
        m_trustAsked = true;
        checkTrust();
    });

    m_privacyLine = Pieces::label(QString(), caption, secondary, true, notes);
    m_privacyLine->setObjectName(u"mac.draft.privacy"_s);
    column->addWidget(m_privacyLine);
    return notes;
}

// Derives everything from the current state and can be run at any time and any number of times.
// While a capture runs or the model is busy, the writing options and the restore button are
// disabled, so the choices cannot change under the work in progress.
void DraftView::refresh()
{
    const bool capturing = m_model.draftCaptureState() != CaptureState::idle;
    const bool busy = m_model.busy();

    // With the panel open the button closes it and says "done"; otherwise it names the style, with
    // "natural" standing for the default. Qt button text takes an ampersand for a mnemonic mark,
    // so a mode named "q&a" has to pass through literalAmpersands first.
    m_optionsButton->setText(Brand::literalAmpersands(
        m_showMore ? u"done"_s
                   : (m_model.styleID() == WritingMode::defaultID
                          ? u"natural"_s
                          : m_model.store()->mode(m_model.styleID()).name)));
    // The visible word alone, "done" or a style's name, does not say what the button does, so the
    // accessible name spells it out.
    m_optionsButton->setAccessibleName(
        m_showMore ? u"hide writing options"_s : u"writing options, "_s + m_model.writingSummary());
    m_optionsButton->setToolTip(Brand::exactText(u"tone, capitals and punctuation for "_s +
                                                 m_model.store()->shape(m_model.shapeID()).name +
                                                 u". each format remembers its own."_s));
    m_optionsButton->setEnabled(!busy && !capturing);
    m_optionsPanel->setEnabled(!busy && !capturing);

    m_routeView->setDestinationAware(capturing);
    const std::optional<QString> appName =
        capturing ? std::nullopt : m_model.writingChoicesAppName();
    // An absent name hides the line and leaves its old text in place, unseen. A capture counts as
    // having no app name, so the line is always hidden while one runs.
    m_appRouteLine->setVisible(appName.has_value());
    if (appName)
        m_appRouteText->setText(
            u"for "_s + *appName + u": "_s + m_model.formatSummary() + u" · "_s +
            DictationRouteView::waitText(m_model.frontmostAppWriting().route()));
    m_routeProblem->setVisible(!capturing &&
                               DictationRouteProblem::problem(m_model, false).has_value());

    refreshRecovery();

    const std::optional<QString> &original = m_model.undoDraft();
    // The text is replaced only when there is an original; otherwise the hidden row keeps the last
    // one.
    m_originalRow->setVisible(original.has_value());
    if (original)
        m_originalText->setText(*original);
    m_restore->setEnabled(!busy && !capturing);

    // An empty draft normally needs no toolbar, but it stays while the model is busy, because
    // cancel is on it.
    m_toolbar->setVisible(!m_model.draft().isEmpty() || busy || m_model.showingTransform());

    // Either a known target or trust is enough to hide the notice.
    m_accessibilityNotice->setVisible(!m_model.targetName() && !m_trusted);
    // isVisible() would be false until the window itself is shown, as in the constructor's
    // refresh(). isVisibleTo(this) ignores whether the view is on screen, so the help follows the
    // notice from the start. m_trustAsked is never reset, so if the notice returns later, the help
    // returns with it.
    m_accessibilityHelp->setVisible(m_accessibilityNotice->isVisibleTo(this) && m_trustAsked);
    // Either one suffices: speech recognised in the cloud, or AI processing of the words. With
    // neither, the privacy line stays hidden, though its text is still kept current.
    const bool offDevice =
        m_model.cloudSpeech() || m_model.processingMode() == DictationProcessingMode::ai;
    m_privacyLine->setVisible(!DraftEditor::hintDue(m_model) && offDevice);
    m_privacyLine->setText(DraftEditor::privacyLine(m_model));
}

// Words for recovery also build up during a normal recording. Without the idle test the banner
// would claim that a recording was cut off while it is still running.
void DraftView::refreshRecovery()
{
    m_recoveryBanner->setVisible(!m_model.recovery().isEmpty() &&
                                 m_model.draftCaptureState() == CaptureState::idle);
}

// Flips the flag first, since the fade, the hiding and the final refresh() all read it. Opening
// fades from 0 to 1 and closing from 1 to 0, each over 180 ms.
void DraftView::toggleOptions()
{
    m_showMore = !m_showMore;
    auto *effect = static_cast<QGraphicsOpacityEffect *>(m_optionsPanel->graphicsEffect());
    auto *fade = new QPropertyAnimation(effect, "opacity", m_optionsPanel);
    fade->setDuration(180);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setStartValue(m_showMore ? 0.0 : 1.0);
    fade->setEndValue(m_showMore ? 1.0 : 0.0);
    // The panel's choices are made when it first opens: most starts never open it.
    if (m_showMore && m_optionsPanel->layout()->isEmpty())
        m_optionsPanel->layout()->addWidget(new FormatPreferencesView(m_model, m_optionsPanel));
    // Opening shows the panel at once, so that the fade can be seen. Closing must wait for the
    // fade to finish, or the panel would vanish at its start.
    if (m_showMore)
        m_optionsPanel->show();
    else
        connect(fade, &QPropertyAnimation::finished, m_optionsPanel, [this] {
            // The button may have been pressed again during the fade. The flag is read at the end,
            // so a panel that was reopened stays open.
            if (!m_showMore)
                m_optionsPanel->hide();
        });
    // The animation deletes itself when it stops; until then the panel is its parent and would
    // take it along.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    refresh();
}

// Opens the question without blocking: open() returns at once and the answer arrives through
// buttonClicked. Only the "clear draft" button changes the model; closing the box in another way
// leaves the draft as it is.
void DraftView::confirmClear()
{
    // One box at a time. Closing deletes the box, which turns this QPointer null, so the next
    // request can open a new one.
    if (m_clearConfirmation)
        return;
    auto *box = new QMessageBox(QMessageBox::Question, u"clear this draft?"_s,
                                u"clear this draft?"_s, QMessageBox::NoButton, this);
    box->setObjectName(u"mac.draft.clearConfirmation"_s);
    box->setInformativeText(u"a copy stays in your history."_s);
    QPushButton *clear = box->addButton(u"clear draft"_s, QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    // Pressing Return straight away must keep the draft, so cancel is the default and not the
    // destructive button.
    box->setDefaultButton(QMessageBox::Cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, clear](QAbstractButton *pressed) {
        if (pressed == clear)
            m_model.archiveAndClearDraft();
    });
    m_clearConfirmation = box;
    box->open();
}

void DraftView::askForAccessibility()
{
    // Here asking turns the desktop's accessibility switch on; there is no system prompt. When
    // the desktop still does not answer after a while, the notice says what the user can do.
    m_environment.accessibility->enableManualAccessibility(QCoreApplication::applicationPid());
    // The desktop may need a moment to answer, so trust is not read here but when the timer ends.
    m_trustAnswerTimer->start();
}

// Refreshes even when the answer is unchanged, because the timer has just set m_trustAsked and the
// help may now be due.
void DraftView::checkTrust()
{
    m_trusted = m_environment.accessibility->isTrusted();
    refresh();
}

} // namespace talmora
