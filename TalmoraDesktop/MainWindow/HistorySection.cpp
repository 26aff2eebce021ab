/*
 * Puts a header with the search field, caption and delete button above either the list or an empty
 * state. A change of the history reloads the list model, and both that and a change of the search
 * end in applySearch, which decides what is shown. Typing and clearing are reported through
 * searchEdited, while setSearch, the way in for the owner of the search text, reports nothing, so
 * the two directions do not feed each other. The row actions write to the clipboard, or replace
 * the draft and move to its section.
 */
#include "MainWindow/HistorySection.h"

#include "Brand/Brand.h"
#include "Brand/Symbol.h"
#include "MainWindow/HistoryListModel.h"
#include "MainWindow/HistoryListView.h"
#include "MainWindow/HistoryQuery.h"
#include "Model/AppModel.h"
#include "Model/AppModelTexts.h"
#include "Navigation/Navigation.h"
#include "Pasteboard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// The search field's capsule: the surface filled, a 1-point ring in the field border.
class SearchCapsule : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The ring is filled as a shape instead of stroked with a pen, whose line would be centred on
    // the edge and half cut off by the widget's bounds. The corner radius is half the height: 15
    // for the field's 30.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Brand::Palette colours = Brand::palette();
        const QRectF bounds = rect();
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.surface);
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        painter.fillPath(Brand::pillRing(bounds, 1), colours.fieldBorder);
    }
};

// Works on a copy and changes one role, so the label's other colours stay as they were.
QPalette secondaryPalette(QPalette palette)
{
    palette.setColor(QPalette::WindowText, Brand::palette().secondaryText);
    return palette;
}

} // namespace

HistorySection::HistorySection(AppModel &model, Navigation &nav, const QString &search,
                               QWidget *parent)
    : QWidget(parent), m_model(model), m_nav(nav), m_search(search)
{
    setObjectName(u"mac.history"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(28, 20, 28, 14);
    m_column->setSpacing(12);
    // The header has to exist before refreshCaption and reloadEntries run below, since they use
    // its caption, search field and delete button.
    m_column->addWidget(makeHeader());

    m_listModel = new HistoryListModel(this);
    m_listModel->setSearch(m_search);
    m_list = new HistoryListView(*m_listModel, this);
    // Tab goes through the rows' buttons; a stop on the list itself would show nothing.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setObjectName(u"mac.history.list"_s);
    connect(m_list, &HistoryListView::copyClicked, this, &HistorySection::copy);
    connect(m_list, &HistoryListView::recoverClicked, this, &HistorySection::recover);
    m_column->addWidget(m_list, 1);

    connect(&m_model, &AppModel::historyChanged, this, &HistorySection::reloadEntries);
    connect(&m_model, &AppModel::sessionChanged, this, &HistorySection::refreshCaption);
    connect(&m_model, &AppModel::captureStateChanged, this, &HistorySection::refreshRecover);
    connect(&m_model, &AppModel::busyChanged, this, &HistorySection::refreshRecover);
    // The signals tell only of later changes, so the present state is read once here. The list
    // exists by now, which reloadEntries needs.
    refreshCaption();
    reloadEntries();
}

QWidget *HistorySection::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(makeSearchField());
    m_caption = new QLabel(header);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setPalette(secondaryPalette(m_caption->palette()));
    // At the window's narrowest the caption wraps beside the field instead of running under it.
    m_caption->setWordWrap(true);
    m_caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(m_caption, 1);
    m_delete = new BrandButton(u"delete history…"_s, BrandButton::Kind::quiet, false, header);
    m_delete->setObjectName(u"mac.history.delete"_s);
    // The click is only passed on as a request; nothing is deleted here.
    connect(m_delete, &QAbstractButton::clicked, this, &HistorySection::deleteRequested);
    row->addWidget(m_delete);
    return header;
}

QWidget *HistorySection::makeSearchField()
{
    m_searchField = new SearchCapsule(this);
    m_searchField->setFixedSize(260, 30);
    auto *row = new QHBoxLayout(m_searchField);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    auto *glass =
        new SymbolView(u"magnifyingglass"_s, 13, Brand::palette().secondaryText, m_searchField);
    row->addWidget(glass);
    m_searchEdit = new QLineEdit(m_search, m_searchField);
    m_searchEdit->setObjectName(u"mac.history.search"_s);
    m_searchEdit->setPlaceholderText(u"search history"_s);
    m_searchEdit->setFrame(false);
    QFont font = QApplication::font();
    font.setPixelSize(13);
    m_searchEdit->setFont(font);
    QPalette editPalette = m_searchEdit->palette();
    // A transparent base lets the surface painted by the capsule show through the edit.
    editPalette.setColor(QPalette::Base, Qt::transparent);
    editPalette.setColor(QPalette::Text, Brand::palette().ink);
    // The desktop's placeholder colour may be meant for another background: in dark it was
    // near black on the dark surface.
    editPalette.setColor(QPalette::PlaceholderText, Brand::palette().secondaryText);
    m_searchEdit->setPalette(editPalette);
    row->addWidget(m_searchEdit, 1);
    m_clearSearch =
        new SymbolButton(u"xmark.circle.fill"_s, 13, 18, u"clear search"_s, m_searchField);
    m_clearSearch->setColour(Brand::palette().secondaryText);
    row->addWidget(m_clearSearch);
    // textEdited comes from the user's edits and not from setText, so setSearch does not lead back
    // here. m_search is updated before the signal, so a listener that calls search() gets the new
    // text.
    connect(m_searchEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_search = text;
        Q_EMIT searchEdited(text);
        applySearch();
    });
    connect(m_clearSearch, &QAbstractButton::clicked, this, &HistorySection::clearSearch);
    return m_searchField;
}

void HistorySection::setSearch(const QString &search)
{
    m_search = search;
    // Setting the same text again would move the cursor to the end, which would disturb typing in
    // the middle of the text when the owner hands an edit straight back.
    if (m_searchEdit->text() != search)
        m_searchEdit->setText(search);
    applySearch();
}

void HistorySection::clearSearch()
{
    setSearch(QString());
    // setSearch reports nothing, so the clear is reported here, once the field and the list have
    // changed.
    Q_EMIT searchEdited(QString());
}

void HistorySection::reloadEntries()
{
    // The entries go in before applySearch, which counts the rows that match.
    m_listModel->setEntries(m_model.history());
    refreshRecover();
    applySearch();
}

void HistorySection::applySearch()
{
    const bool empty = m_model.history().isEmpty();
    // Hidden, but applied, while the history is empty.
    m_searchField->setVisible(!empty);
    // The untrimmed search decides, so a field that holds only spaces still offers the button.
    m_clearSearch->setVisible(!m_search.isEmpty());
    m_delete->setEnabled(!empty);
    // An empty history is settled first, so that a search left in the field does not turn "no
    // saved drafts yet" into "nothing matches".
    if (empty) {
        showEmptyState(new EmptyState(
            u"clock"_s, u"no saved drafts yet"_s,
            u"dictation, rewrites, and replaced drafts appear here."_s, u"start dictation"_s,
            [this] { startDictation(); }, this));
        return;
    }
    m_listModel->setSearch(m_search);
    // Read after the search is set, as the count covers only the entries that match it.
    if (m_listModel->rowCount() == 0) {
        // Each edit without a match makes a new state, so the quoted search is the current one.
        // query() gives it trimmed: a search of " tea " is quoted as “tea”.
        showEmptyState(new EmptyState(
            u"magnifyingglass"_s, u"nothing matches"_s,
            u"no saved draft contains “"_s + HistoryQuery(m_search).query() + u"”."_s,
            u"clear search"_s, [this] { clearSearch(); }, this));
        return;
    }
    showEmptyState(nullptr);
}

// Replaces whatever state is on show. The list and an empty state are never visible together, and
// null brings the list back.
void HistorySection::showEmptyState(EmptyState *state)
{
    // Its own button may have led here: it goes once the click is done.
    if (m_empty) {
        // The deletion waits for the event loop, so the old state is hidden now; otherwise it
        // would share the column with what replaces it.
        m_empty->hide();
        m_empty->deleteLater();
    }
    m_empty = state;
    m_list->setVisible(!state);
    if (state)
        m_column->addWidget(state, 1);
}

QList<HistoryRow *> HistorySection::shownRows() const
{
    // The list is hidden behind an empty state, so rows it may still hold do not count as in
    // sight.
    return m_empty ? QList<HistoryRow *>() : m_list->shownRows();
}

void HistorySection::refreshCaption()
{
    m_caption->setText(m_model.session() ? QString(signedInCaption) : QString(signedOutCaption));
}

void HistorySection::refreshRecover()
{
    // Either condition is enough to block: recovering is on only while the capture is idle and the
    // model is not busy. Copying stays available, since it leaves the draft alone.
    const bool blocked = m_model.captureState() != AppModel::CaptureState::idle || m_model.busy();
    m_list->setRecoverEnabled(!blocked);
}

// One write that replaces the clipboard's contents: a failed write leaves the user's
// clipboard as it was, where clearing it first would have lost it.
void HistorySection::copy(const QString &text)
{
    // The message is shown only when the write reports success, so it does not claim a copy that
    // failed.
    if (Pasteboard::general().write({{{u"text/plain"_s, text.toUtf8()}}}))
        m_model.showPassingMessage(QString(copiedText));
}

void HistorySection::recover(const QString &text)
{
    // The draft is replaced before the section changes, so the draft section is brought up after
    // the recovered text is handed over.
    m_model.replaceDraftSavingHistory(text);
    m_nav.setSection(MainSection::draft);
}

void HistorySection::startDictation()
{
    // Here the section changes first, so the move to the draft is made before dictation is
    // toggled.
    m_nav.setSection(MainSection::draft);
    m_model.toggleDictation();
}

} // namespace talmora
