/*
 * Drives the history section of the main window through its real widgets, over the fixture's
 * store, clipboard and operations. Most tests store some entries, build the window, open the
 * section, and then act as a user would by typing, clicking or tabbing. They compare what the rows
 * show with what the model and the store hold. Others render widgets into pictures to check
 * drawing, or make a write fail to see that nothing is lost.
 */
#include "MainWindowFixture.h"

#include "Brand/Brand.h"
#include "Brand/Symbol.h"
#include "MainWindow/HistoryListView.h"
#include "MainWindow/HistoryQuery.h"
#include "Store/AccountDataStore.h"
#include "fake/FakeReducedMotion.h"
#include "support/WindowPictures.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using Phase = Operations::Phase;

namespace {

// The search rows refer to these by index, so their order matters. "café" holds one composed
// character, while the "é" of "éclair" is an "e" followed by a combining accent.
const QStringList kEntries{u"Hello world"_s, u"say hello again"_s,     u"café au lait"_s,
                           u"cafe latte"_s,  u"e\u0301clair recipe"_s, u"nothing else"_s};

struct SearchCase
{
    const char *name;
    const char16_t *search;
    // Indexes into kEntries, in the order in which the rows must appear.
    QList<int> shown;
};

// Case and outer blanks do not matter, but accents do: "café" and "cafe" find one entry each and
// never each other's. The two ways to write an accented letter count as equal, so a composed "é"
// finds the decomposed one.
const SearchCase kSearches[] = {
    {"trimmedAnyCase", u"  Hello\n", {0, 1}},
    {"onlySpacesShowsAll", u"   ", {0, 1, 2, 3, 4, 5}},
    {"accentFindsOnlyTheAccented", u"café", {2}},
    {"noAccentFindsOnlyTheUnaccented", u"cafe", {3}},
    {"upperCaseAccented", u"CAFÉ AU", {2}},
    {"precomposedFindsDecomposed", u"\u00e9clair", {4}},
    {"noMatch", u"xyz", {}},
};

class HistorySearch : public test::MainWindowFixture, public testing::WithParamInterface<SearchCase>
{
};

TEST_P(HistorySearch, ShowsTheEntriesThatContainTheQueryInOrder)
{
    const SearchCase &row = GetParam();
    storeHistory(kEntries);
    makeRoot();
    HistorySection *history = showHistory();
    root->setHistorySearch(QString::fromUtf16(row.search));

    QStringList expected;
    for (const int index : row.shown)
        expected.append(kEntries[index]);
    EXPECT_EQ(shownTexts(), expected);
    // This holds for the row of blanks too. It filters nothing out, yet the field has text that
    // can be cleared.
    EXPECT_FALSE(history->clearSearchButton()->isHidden()) << "the search is not empty";
    // The text below names "xyz", so a second search without a match would need its own expected
    // text.
    if (row.shown.isEmpty()) {
        ASSERT_NE(history->emptyState(), nullptr);
        QStringList labels;
        for (const QLabel *label : history->emptyState()->findChildren<QLabel *>())
            labels.append(label->text());
        EXPECT_TRUE(labels.contains(u"no saved draft contains “xyz”."_s))
            << labels.join(u'|').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Search, HistorySearch, testing::ValuesIn(kSearches),
                         [](const auto &info) { return std::string(info.param.name); });

class History : public test::MainWindowFixture
{
};

TEST(HistoryQueryText, TimeIsRelativeThenTheTimeOfDay)
{
    // The same moment serves as the base of the times and as the present, so the clock moving on
    // during the test cannot change the result.
    const QDateTime now = QDateTime::currentDateTime();
    const QString yesterday = HistoryQuery::timeText(now.addDays(-1), now);
    EXPECT_TRUE(yesterday.startsWith(u"yesterday · "_s)) << yesterday.toStdString();
    // 7200 seconds are two hours. The hours are expected at whatever time the test runs, also when
    // two hours ago was the day before.
    EXPECT_TRUE(HistoryQuery::timeText(now.addSecs(-7200), now).startsWith(u"2 hours ago · "_s));
}

TEST_F(History, TypingFiltersAndClearingRestoresTheList)
{
    storeHistory(kEntries);
    makeRoot();
    HistorySection *history = showHistory();
    EXPECT_TRUE(history->clearSearchButton()->isHidden());
    // Types into the field itself instead of calling setHistorySearch, so the way from the widget
    // to the window's state is tested as well.
    QTest::keyClicks(history->findChild<QLineEdit *>(u"mac.history.search"_s), u"xyz"_s);
    EXPECT_EQ(root->historySearch(), u"xyz"_s);
    ASSERT_NE(history->emptyState(), nullptr);

    // The button in the empty state clears the search, which must bring back all entries in their
    // order.
    history->emptyState()->findChild<QAbstractButton *>(u"emptyState.action"_s)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(root->historySearch(), QString());
    EXPECT_EQ(shownTexts(), kEntries);

    // The search belongs to the window: it survives another section.
    QTest::keyClicks(history->findChild<QLineEdit *>(u"mac.history.search"_s), u"cafe"_s);
    nav.setSection(MainSection::draft);
    // The section is fetched again after the switch, since the earlier pointer need not be the
    // section that is shown now.
    history = showHistory();
    EXPECT_EQ(history->findChild<QLineEdit *>(u"mac.history.search"_s)->text(), u"cafe"_s);
    EXPECT_EQ(shownTexts(), QStringList{u"cafe latte"_s});
}

TEST_F(History, AnEmptyHistoryOffersToStartDictating)
{
    // A microphone is in place before the window is built, so that the click further down can
    // start listening.
    devices = {AppModel::InputDevice{1, u"mic"_s}};
    makeRoot();
    HistorySection *history = showHistory();
    // With nothing stored there is nothing to search or delete, so the field is hidden and the
    // button is disabled.
    EXPECT_TRUE(history->searchField()->isHidden());
    EXPECT_FALSE(history->findChild<QAbstractButton *>(u"mac.history.delete"_s)->isEnabled());
    EXPECT_EQ(history->caption()->text(), u"the latest 200 drafts on this computer."_s);
    ASSERT_NE(history->emptyState(), nullptr);

    history->emptyState()->findChild<QAbstractButton *>(u"emptyState.action"_s)->click();
    QCoreApplication::processEvents();
    // One click has to do both: move to the draft and start listening exactly once.
    EXPECT_EQ(nav.section(), MainSection::draft);
    EXPECT_EQ(operations.listened.size(), 1) << model->message().value_or(QString()).toStdString();
    EXPECT_EQ(operations.cancels, 0) << "the program's own change cancels nothing";
}

// The description was squeezed into its narrow size hint and cut at top and bottom, and the
// strands ran through the heading and text: the description shows whole, and the middle of the
// state, where the words sit, is drawn without strands.
TEST_F(History, TheEmptyStateShowsItsWholeDescriptionOverAClearMiddle)
{
    // The strands held still: a moving field draws its bands only once its intro has run.
    const InstalledReducedMotion still(true);
    makeRoot();
    // A fixed size, so that the wrapping of the description does not depend on the window's
    // default size.
    root->resize(780, 620);
    HistorySection *history = showHistory();
    QWidget *state = history->emptyState();
    ASSERT_NE(state, nullptr);
    QCoreApplication::processEvents();
    // The description is recognised by its word wrap, so a second wrapping label in the empty
    // state would confuse this search.
    const QLabel *description = nullptr;
    for (const QLabel *label : state->findChildren<QLabel *>())
        if (label->wordWrap())
            description = label;
    ASSERT_NE(description, nullptr);
    EXPECT_GT(description->width(), 200);
    // heightForWidth gives the height that the wrapped text needs at its present width. Anything
    // less would cut lines off.
    EXPECT_GE(description->height(), description->heightForWidth(description->width()));

    // The strands alone, on a clear picture: nothing drawn across the middle band.
    QWidget *strands = nullptr;
    // The strands are the direct child that covers the whole state. Deeper children are left out,
    // as they are placed relative to their own parent.
    for (QWidget *child : state->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->geometry() == state->rect())
            strands = child;
    ASSERT_NE(strands, nullptr);
    QImage drawn(strands->size(), QImage::Format_ARGB32_Premultiplied);
    // On a transparent picture any alpha above zero was painted by the strands.
    drawn.fill(Qt::transparent);
    // DrawChildren is left out of the flags, so only the widget's own painting lands in the
    // picture.
    strands->render(&drawn, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    int middleInk = 0;
    int bandInk = 0;
    int strongest = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const int alpha = qAlpha(drawn.pixel(x, y));
            // The row's height as a fraction from the top. In a picture 500 pixels high the middle
            // covers rows 181 to 319, and the outer bands rows 0 to 79 and 421 to 499. The
            // stretches between them are not checked.
            const double at = double(y) / drawn.height();
            if (at > 0.36 && at < 0.64)
                middleInk += alpha > 0;
            if (at < 0.16 || at > 0.84)
                bandInk += alpha > 0;
            strongest = std::max(strongest, alpha);
        }
    EXPECT_EQ(middleInk, 0) << "strands through the heading and text";
    EXPECT_GT(bandInk, 0) << "the bands at the top and bottom still show";
    // 0.6 of 255 is 153, and the extra 1 leaves room for rounding.
    EXPECT_LE(strongest, 0.6 * 255 + 1) << "the strands are drawn at 0.6 opacity";
}

// In dark the search field's placeholder was the desktop's near black on the dark surface.
TEST_F(History, TheSearchPlaceholderIsReadableInDark)
{
    // The palette belongs to the whole application and would leak into later tests. The guard
    // below puts it back even when an assertion ends the test early.
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::WindowText, QColor(0xF4, 0xF3, 0xEE));
    dark.setColor(QPalette::PlaceholderText, QColor(0x08, 0x08, 0x08));
    QApplication::setPalette(dark);
    const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
    storeHistory({u"one entry"_s});
    makeRoot();
    HistorySection *history = showHistory();
    QCoreApplication::processEvents();
    QLineEdit *search = history->findChild<QLineEdit *>(u"mac.history.search"_s);
    // A placeholder is drawn only while the field is empty, so any text would make the picture
    // meaningless.
    ASSERT_TRUE(search->text().isEmpty());
    const QImage image = search->grab().toImage();
    // Read after the dark palette is set, so that the expected colour is the one for dark.
    const QColor expected = Brand::palette().secondaryText;
    // Smoothed glyph edges blend with the background, so the test asks for enough pixels near the
    // colour and not for an exact match.
    EXPECT_GT(test::pixelsNear(image, expected), 20)
        << "the placeholder is drawn in the kit's secondary text colour";
}

// The row's text could not be selected.
TEST_F(History, ARowsTextCanBeSelected)
{
    storeHistory({u"remind me to call the cafe about the order"_s});
    makeRoot();
    HistorySection *history = showHistory();
    QCoreApplication::processEvents();
    ASSERT_EQ(history->shownRows().size(), 1);
    auto *text = history->shownRows().first()->findChild<LimitedText *>();
    ASSERT_NE(text, nullptr);
    // A double click selects the word under the pointer. Eight pixels from the left edge lies
    // within the first word.
    QTest::mouseDClick(text, Qt::LeftButton, {}, QPoint(8, text->height() / 2));
    EXPECT_EQ(text->selectedText(), u"remind"_s);
}

// Showing a long history made a widget tree for every entry and took most of a second: only the
// rows in sight are widgets, each as tall as its text's first lines, and scrolling or Tab
// brings the others.
TEST_F(History, ALongHistoryMakesOnlyTheRowsInSight)
{
    QStringList texts;
    // Every third entry is very long, so tall and short rows alternate. The number keeps each text
    // unique, which the lookup by text further down relies on.
    for (int index = 0; index < 200; ++index)
        texts.append(u"entry %1 "_s.arg(index) +
                     (index % 3 == 0 ? QString(4000, u'w') : u"short"_s));
    storeHistory(texts);
    makeRoot();
    HistorySection *history = showHistory();
    QCoreApplication::processEvents();
    // Searches for row widgets whether they are visible or not, so hidden rows made in advance
    // would count too.
    const QList<HistoryRow *> rows = history->findChildren<HistoryRow *>();
    EXPECT_LT(rows.size(), 30) << "a widget for every entry";
    QList<HistoryRow *> shown = history->shownRows();
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown.first()->entry().text, texts.first());
    for (qsizetype index = 0; index < shown.size(); ++index) {
        const auto *text = shown[index]->findChild<LimitedText *>();
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "a row's text is cut";
        // The bottom of a QRect is its last row of pixels, so rows that touch without a gap still
        // pass.
        if (index > 0)
            EXPECT_GT(shown[index]->y(), shown[index - 1]->geometry().bottom()) << "rows overlap";
    }
    // Entry 0 is one of the long texts and entry 1 a short one.
    EXPECT_GT(shown[0]->height(), shown[1]->height()) << "three lines against one";

    // Tab from the last row in sight goes on to the next entry and brings it into sight.
    const QList<HistoryRow *> before = history->shownRows();
    QWidget *last = before.last()->recoverButton();
    last->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // Read only after the focus was set, because focusing a row that is partly out of sight may
    // scroll the list and change which row is last.
    const QString lastText = history->shownRows().last()->entry().text;
    // Two presses have to end in the very next entry, so they may cross the border between rows
    // just once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    QWidget *focus = QApplication::focusWidget();
    // The focus lies on a button whose parent is the row. If Tab went elsewhere the cast gives
    // null, and the assertion stops before it is used.
    auto *focusedRow = focus ? qobject_cast<HistoryRow *>(focus->parentWidget()) : nullptr;
    ASSERT_NE(focusedRow, nullptr) << "Tab left the list";
    EXPECT_EQ(focusedRow->entry().text, texts[texts.indexOf(lastText) + 1]);
    EXPECT_TRUE(history->shownRows().contains(focusedRow));
    // The row must be wholly in sight, from its top edge to its bottom edge.
    EXPECT_GE(focusedRow->y(), 0);
    EXPECT_LE(focusedRow->geometry().bottom(), history->list()->viewport()->height());

    // At the end of the list, the last entries.
    history->list()->verticalScrollBar()->setValue(history->list()->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    shown = history->shownRows();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last()->entry().text, texts.last());
    EXPECT_LE(shown.last()->geometry().bottom(), history->list()->viewport()->height());
    // After the jump to the end the count is still small, so rows that left the view do not pile
    // up.
    EXPECT_LT(history->findChildren<HistoryRow *>().size(), 30);
}

TEST_F(History, CopyWritesTheTextAndSaysSo)
{
    storeHistory({u"first"_s, u"second"_s});
    makeRoot();
    // Row 1 has to copy the second entry, so a button tied to the wrong row would be noticed.
    showHistory()->shownRows()[1]->copyButton()->click();
    EXPECT_EQ(board.plainText(), u"second"_s);
    EXPECT_EQ(model->message(), u"copied."_s);
}

// A clipboard that refuses every write and otherwise keeps what it holds.
class RefusingBoard : public FakePasteboard
{
public:
    // Only write is replaced. The test below still puts the user's words on the clipboard through
    // copy.
    bool write(const QList<Item> &) override { return false; }
};

// Clearing the clipboard before a write that then failed used to lose what the user had
// copied.
TEST_F(History, AFailedCopyLeavesTheClipboardAsItWas)
{
    RefusingBoard refusing;
    refusing.copy(FakePasteboard::text(u"the user's own words"_s));
    Pasteboard::install(&refusing);
    storeHistory({u"first"_s});
    makeRoot();

    showHistory()->shownRows()[0]->copyButton()->click();

    EXPECT_EQ(refusing.plainText(), u"the user's own words"_s);
    // A failed copy must not announce "copied."
    EXPECT_EQ(model->message(), std::nullopt);
    // The refusing board is a local variable, so the fixture's board has to be installed again
    // before it goes out of scope. Otherwise the installed pointer would outlive its object.
    Pasteboard::install(&board);
}

TEST_F(History, RecoverPutsTheTextInTheDraftAndShowsIt)
{
    model->setDraft(u"current"_s);
    storeHistory({u"older words"_s});
    makeRoot();
    HistorySection *history = showHistory();
    HistoryRow *row = history->shownRows()[0];

    // Recovering replaces the draft, so it is locked while the model listens. The same row must
    // follow the change of phase in place, without being built anew.
    model->operationStateChanged(Phase::listening);
    EXPECT_FALSE(row->recoverButton()->isEnabled());
    model->operationStateChanged(Phase::atRest);
    // An assertion, because a click on a disabled button does nothing and the checks below would
    // fail for the wrong reason.
    ASSERT_TRUE(row->recoverButton()->isEnabled());

    row->recoverButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->draft(), u"older words"_s);
    EXPECT_EQ(nav.section(), MainSection::draft);
    // Two entries: the recovered "older words" and the draft "current" that it replaced.
    EXPECT_TRUE(model->store()->history().size() == 2) << "the replaced draft is kept";
}

TEST_F(History, DeletingEmptiesTheHistoryAndKeepsTheDraft)
{
    model->setDraft(u"my draft"_s);
    storeHistory({u"one"_s, u"two"_s});
    makeRoot();
    showHistory()->findChild<QAbstractButton *>(u"mac.history.delete"_s)->click();
    QMessageBox *box = root->deleteConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), u"delete account history?"_s);
    EXPECT_EQ(box->informativeText(), QString(MainRootView::deleteHistoryMessage));

    // The button is found by its text, since the order of buttons in a message box depends on the
    // platform.
    for (QAbstractButton *button : box->buttons())
        if (button->text() == u"delete history"_s)
            button->click();
    QCoreApplication::processEvents();

    EXPECT_FALSE(root->clearHistory());
    // The model's list and the store are checked separately, as one could be emptied without the
    // other.
    EXPECT_TRUE(model->history().isEmpty());
    EXPECT_TRUE(model->store()->history().isEmpty());
    EXPECT_EQ(model->draft(), u"my draft"_s);
    // The section is taken anew from the window, because the pointer from before the deletion was
    // not kept.
    auto *history = qobject_cast<HistorySection *>(root->sectionContent());
    ASSERT_NE(history->emptyState(), nullptr);
}

// A deletion the store refused used to show an empty history while every record stayed; the
// list now shows what the store holds and the store's reason.
TEST_F(History, ADeletionTheStoreRefusesKeepsTheListAndSaysWhy)
{
    storeHistory({u"one"_s, u"two"_s});
    makeRoot();
    showHistory();
    {
        // A second connection to the store's own database file. Triggers are part of the database,
        // so they also act on the statements that the store runs through its connection.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(model->store()->accountData().path().toUtf8().constData(), &db),
                  SQLITE_OK);
        // Updates, inserts and deletes are all refused, so the test does not depend on which of
        // them the store uses to delete the history.
        for (const char *sql :
             {"CREATE TRIGGER refuse_update BEFORE UPDATE ON account_record BEGIN SELECT "
              "RAISE(ABORT, 'refused'); END",
              "CREATE TRIGGER refuse_insert BEFORE INSERT ON account_record BEGIN SELECT "
              "RAISE(ABORT, 'refused'); END",
              "CREATE TRIGGER refuse_delete BEFORE DELETE ON account_record BEGIN SELECT "
              "RAISE(ABORT, 'refused'); END"})
            ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // Called directly, without the question box, as only the outcome of the deletion matters here.
    root->deleteHistory();

    EXPECT_EQ(model->store()->history().size(), 2) << "the store kept its records";
    // The store, the model and the visible rows must agree. A model that cleared its list before
    // the store answered would fail here.
    EXPECT_EQ(model->history().size(), 2);
    EXPECT_EQ(shownTexts(), (QStringList{u"one"_s, u"two"_s}));
    EXPECT_EQ(model->message(), QString(AccountDataStore::saveFailedText));
}

} // namespace
