/*
 * Builds the sidebar and the detail area and keeps them in step with the model and the navigation
 * through signals. A click on a row only asks the navigation for a section; the sectionChanged
 * signal then marks the rows, replaces the content widget and requests a sync. Session, history
 * and sync signals end in a comparison of the account store's generation, which rebuilds the
 * section only when it differs. The delete confirmation and the timed clearing of passing messages
 * each keep a little state here, so that a repeated signal does not start them twice.
 */
#include "MainWindow/MainRootView.h"

#include "Brand/Brand.h"
#include "Draft/DraftView.h"
#include "MainWindow/AccountBlock.h"
#include "MainWindow/HistorySection.h"
#include "MainWindow/SectionRow.h"
#include "MainWindow/StatusBanner.h"
#include "MainWindow/VerifyAccountPanel.h"
#include "Model/AppModel.h"
#include "Navigation/Navigation.h"
#include "NotesSection/MeetingNotesView.h"
#include "Shared/SharedStore.h"
#include "Store/AccountDataStore.h"
#include "Sync/AccountSync.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// A column filled with one of the kit's colours.
class Filled : public QWidget
{
public:
    // Holds a pointer to a palette member, not a colour: the palette is read at each paint, so a
    // repaint picks up its current value.
    Filled(QColor Brand::Palette::*colour, QWidget *parent) : QWidget(parent), m_colour(colour) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Brand::palette().*m_colour);
    }

private:
    QColor Brand::Palette::*m_colour;
};

} // namespace

// The widgets are built before any signal is connected, so no handler can run against half-made
// rows or a missing content host.
MainRootView::MainRootView(AppModel &model, Navigation &nav,
                           std::function<void(SettingsTab)> openSettings,
                           DraftEnvironment draftEnvironment, QWidget *parent)
    : QWidget(parent), m_model(model), m_nav(nav), m_openSettings(std::move(openSettings)),
      m_draftEnvironment(draftEnvironment)
{
    setObjectName(u"mac.root"_s);
    // The kit's tint for every control of the window.
    QPalette tinted = palette();
    tinted.setColor(QPalette::Highlight, Brand::palette().tint);
    setPalette(tinted);
    setMinimumSize(780, 620);

    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    columns->addWidget(makeSidebar());
    auto *divider = new Filled(&Brand::Palette::hairline, this);
    divider->setFixedWidth(1);
    columns->addWidget(divider);
    columns->addWidget(makeDetail(), 1);

    // The timer is a member, not a heap object: it is destroyed before the QWidget base deletes
    // its children and has left their list by then, so the parent never deletes it. Having a
    // parent lets findChild reach it by name.
    m_passingTask.setParent(this);
    m_passingTask.setObjectName(u"passingTask"_s);
    m_passingTask.setSingleShot(true);
    // The default coarse timer may be off by 5 percent, which is 200 ms of a 4000 ms wait.
    m_passingTask.setTimerType(Qt::PreciseTimer);
    m_passingTask.setInterval(passingDuration);
    connect(&m_passingTask, &QTimer::timeout, this, &MainRootView::passingMessageDue);

    // The baseline for checkGeneration: the section has just been built for this generation, and a
    // later signal rebuilds it only if the store has moved on.
    m_generation = currentGeneration();
    m_userId = m_model.session() ? m_model.session()->userId : std::nullopt;
    connect(&m_nav, &Navigation::sectionChanged, this, &MainRootView::sectionDidChange);
    connect(&m_nav, &Navigation::sectionChosen, this, &MainRootView::sectionChosen);
    connect(&m_model, &AppModel::sessionChanged, this, &MainRootView::sessionDidChange);
    connect(&m_model, &AppModel::historyChanged, this, &MainRootView::checkGeneration);
    connect(&m_model, &AppModel::messageChanged, this, &MainRootView::messageDidChange);
    connect(m_model.sync(), &AccountSync::changeVersionChanged, this,
            &MainRootView::syncContentChanged);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &MainRootView::applicationStateChanged);
    // The passing task starts with the message of the moment.
    m_passingKey = std::nullopt;
    // A message set before this view existed sent its signal too early to be heard here. The empty
    // key differs from it, so messageDidChange does not return early.
    if (m_model.message())
        messageDidChange();
}

MainRootView::~MainRootView() = default;

QWidget *MainRootView::makeSidebar()
{
    auto *sidebar = new Filled(&Brand::Palette::surface, this);
    sidebar->setObjectName(u"mac.sidebar"_s);
    sidebar->setFixedWidth(204);
    auto *column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeTitleBlock());
    auto *rows = new QVBoxLayout;
    rows->setContentsMargins(10, 0, 10, 0);
    rows->setSpacing(2);
    for (const MainSection section : allSections) {
        auto *row = new SectionRow(section, sidebar);
        // The click changes no mark by itself. The row is marked by refreshRows once the
        // navigation reports the change.
        connect(row, &QAbstractButton::clicked, this,
                [this, section] { m_nav.chooseSection(section); });
        rows->addWidget(row);
        m_rows.append(row);
    }
    column->addLayout(rows);
    column->addStretch();
    m_accountBlock = new AccountBlock(m_model, m_nav, m_openSettings, sidebar);
    column->addWidget(m_accountBlock);
    // The sectionChanged signal is not connected yet, so the starting section is marked here.
    refreshRows();
    return sidebar;
}

QWidget *MainRootView::makeTitleBlock()
{
    auto *block = new QWidget(this);
    block->setAccessibleName(u"talmora beta"_s);
    auto *row = new QHBoxLayout(block);
    row->setContentsMargins(18, 14, 18, 18);
    row->setSpacing(6);
    auto *name = new QLabel(u"talmora"_s, block);
    QFont nameFont = QApplication::font();
    nameFont.setPixelSize(24);
    nameFont.setWeight(QFont::DemiBold);
    // Absolute spacing does not follow the font size: 1.08 is 4.5 percent of 24 pixels, and
    // another size needs another value.
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, -1.08);
    name->setFont(nameFont);
    auto *beta = new QLabel(u"beta"_s, block);
    QFont betaFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    betaFont.setPixelSize(11);
    betaFont.setWeight(QFont::Medium);
    beta->setFont(betaFont);
    QPalette betaPalette = beta->palette();
    betaPalette.setColor(QPalette::WindowText, Brand::palette().secondaryText);
    beta->setPalette(betaPalette);
    row->addWidget(name, 0, Qt::AlignBaseline);
    row->addWidget(beta, 0, Qt::AlignBaseline);
    row->addStretch();
    return block;
}

QWidget *MainRootView::makeDetail()
{
    auto *detail = new Filled(&Brand::Palette::canvas, this);
    detail->setObjectName(u"mac.detail"_s);
    auto *column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_contentHost = new QWidget(detail);
    // The section and the verify panel share cell (0, 0), so they overlap and resize together.
    // Other methods cast this layout back to QGridLayout, so its type must not change.
    auto *stack = new QGridLayout(m_contentHost);
    stack->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_contentHost, 1);
    // Below the content, which shrinks for it instead of being covered.
    m_banner = new StatusBanner(m_model, m_draftEnvironment.reduceMotion, detail);
    column->addWidget(m_banner);
    // Comes after the host has its layout, because the section is added to that layout at once.
    rebuildSection();
    return detail;
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point to a
// new section. A value that matches no case falls through to the draft.
QWidget *MainRootView::makeSection(MainSection section)
{
    switch (section) {
    case MainSection::draft:
        return makeDraftSection();
    case MainSection::history:
        return makeHistorySection();
    case MainSection::notes:
        return makeMeetingsSection();
    }
    return makeDraftSection();
}

QWidget *MainRootView::makeDraftSection()
{
    // No parent is passed here: adding the view to the host's layout in rebuildSection gives it
    // one.
    return new DraftView(m_model, m_draftEnvironment);
}

QWidget *MainRootView::makeMeetingsSection()
{
    return new MeetingNotesView(m_model, m_contentHost);
}

QWidget *MainRootView::makeHistorySection()
{
    // The view is made afresh for each showing, so it starts with the kept search text, and
    // searchEdited writes each edit back for the next one.
    auto *history = new HistorySection(m_model, m_nav, m_historySearch, m_contentHost);
    connect(history, &HistorySection::searchEdited, this,
            [this](const QString &search) { m_historySearch = search; });
    connect(history, &HistorySection::deleteRequested, this, [this] { setClearHistory(true); });
    return history;
}

// Only the shown section's view exists; a control of the old one may still be handling the
// click that led here, so it goes once the event is done.
void MainRootView::rebuildSection()
{
    if (m_content) {
        // Deletion waits for the event loop, so the old view is hidden now to keep it from showing
        // in the cell it shares with its successor.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = makeSection(m_nav.section());
    static_cast<QGridLayout *>(m_contentHost->layout())->addWidget(m_content, 0, 0);
    // A newly added child stacks above its siblings, so without this the new section would cover
    // the panel.
    if (m_verifyPanel)
        m_verifyPanel->raise();
    // A fresh view starts enabled; this disables it again while the account needs verifying.
    refreshVerify();
}

void MainRootView::setHistorySearch(const QString &search)
{
    m_historySearch = search;
    // The cast gives null when another section is shown; the stored text then waits for the next
    // history view.
    if (auto *history = qobject_cast<HistorySection *>(m_content))
        history->setSearch(search);
}

void MainRootView::setClearHistory(bool open)
{
    // Stops a second request from opening a second box, and ends the call when nothing is open to
    // close.
    if (open == m_clearHistory)
        return;
    m_clearHistory = open;
    if (!open) {
        // The flag is already false here, so the finished handler that reject() triggers changes
        // nothing more.
        if (m_confirmation)
            m_confirmation->reject();
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, QString(deleteHistoryTitle),
                                QString(deleteHistoryTitle), QMessageBox::Cancel, this);
    box->setObjectName(u"mac.history.confirmation"_s);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QString(deleteHistoryMessage));
    QPushButton *destroy =
        box->addButton(QString(deleteHistoryButton), QMessageBox::DestructiveRole);
    connect(destroy, &QAbstractButton::clicked, this, &MainRootView::deleteHistory);
    // Cancelling, confirming and reject() all end in finished. Resetting the flag here lets the
    // next request open a new box, while the QPointer empties itself when the old one is deleted.
    connect(box, &QDialog::finished, this, [this] { m_clearHistory = false; });
    m_confirmation = box;
    box->open();
}

// A failed deletion leaves the records in the store: the list shows what the store holds, not
// an empty history, and the store's reason is the status message.
void MainRootView::deleteHistory()
{
    AccountDataStore &records = m_model.store()->accountData();
    // Taken before the write, so that the later query asks only about failures from this point on
    // and not about older ones.
    const quint64 failures = records.failureCount();
    m_model.store()->setHistory({});
    m_model.reloadHistory();
    if (const std::optional<QString> problem = records.errorTextSince(failures))
        m_model.setMessage(*problem);
}

void MainRootView::sectionDidChange()
{
    refreshRows();
    rebuildSection();
    m_model.sync()->syncNow();
}

// The user's own choice of section stops a running operation, whose words come back as a
// result to review. A result at rest waits for review and is kept, and a section the program
// shows by itself cancels nothing.
void MainRootView::sectionChosen()
{
    // The model may have no operations object, and then there is nothing to stop.
    Operations *operations = m_model.operations();
    if (operations && !operations->isAtRest())
        operations->cancel(false);
}

void MainRootView::sessionDidChange()
{
    // The id is empty both without a session and with an unverified one, so a move between those
    // two does not count as a change of user.
    const std::optional<QString> userId =
        m_model.session() ? m_model.session()->userId : std::nullopt;
    if (userId != m_userId) {
        m_userId = userId;
        // An open confirmation was meant for the previous user; left open, its button would delete
        // the history of the new one.
        setClearHistory(false);
    }
    refreshVerify();
    checkGeneration();
}

void MainRootView::syncContentChanged()
{
    // The reload comes first, so that a section rebuilt by the check is made after the model has
    // taken in the synced data.
    m_model.reloadAccountData(false);
    checkGeneration();
}

void MainRootView::applicationStateChanged(Qt::ApplicationState state)
{
    // Coming back to the foreground refreshes the account. The callback is empty because
    // completion needs no step here, and using this view as its context drops it if the view is
    // gone.
    if (state == Qt::ApplicationActive)
        QCoro::connect(m_model.refreshAccount(), this, [] {});
}

QUuid MainRootView::currentGeneration() const
{
    return m_model.store()->accountData().currentContext().generation;
}

void MainRootView::checkGeneration()
{
    const QUuid generation = currentGeneration();
    if (generation == m_generation)
        return;
    // Stored before the rebuild: a signal raised while the section is being made then finds equal
    // values and does not start another rebuild.
    m_generation = generation;
    rebuildSection();
}

void MainRootView::refreshRows()
{
    // Each row is compared with the navigation, so the same pass marks the new row and clears the
    // old one.
    for (SectionRow *row : std::as_const(m_rows))
        row->setSelected(row->section() == m_nav.section());
}

// The panel is seldom needed: it is made the first time it is, over the content.
void MainRootView::refreshVerify()
{
    const bool needed = VerifyAccountPanel::isNeeded(m_model);
    if (needed && !m_verifyPanel) {
        m_verifyPanel = new VerifyAccountPanel(m_model, m_contentHost);
        static_cast<QGridLayout *>(m_contentHost->layout())->addWidget(m_verifyPanel, 0, 0);
        m_verifyPanel->raise();
    }
    if (m_verifyPanel)
        m_verifyPanel->setVisible(needed);
    // The panel only covers the section; disabling the section also keeps keyboard input away from
    // it.
    if (m_content)
        m_content->setEnabled(!needed);
}

// Keyed on the message's value: the same text again leaves a running wait alone.
void MainRootView::messageDidChange()
{
    const std::optional<QString> &message = m_model.message();
    // For example, a passing message repeated after 3 s still goes at 4 s, not at 7 s.
    if (message == m_passingKey)
        return;
    m_passingTask.stop();
    m_passingKey = message;
    const std::optional<QString> &passing = m_model.passingMessage();
    // Only a message equal to the model's passing message is timed; another one cancels the old
    // wait and stays until it is replaced or cleared.
    if (!message || !passing || *message != *passing)
        return;
    m_passingTask.start();
}

// Clears only the very text the wait began with.
void MainRootView::passingMessageDue()
{
    const std::optional<QString> &message = m_model.message();
    if (!message || message != m_passingKey)
        return;
    // When the model signals this change, messageDidChange empties the key, so the same text can
    // be timed again later.
    m_model.setMessage(std::nullopt);
}

} // namespace talmora
