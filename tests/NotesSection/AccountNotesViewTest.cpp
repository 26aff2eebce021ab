#include "NotesSection/AccountNotesView.h"

#include "Brand/ClampedText.h"
#include "NotesFixture.h"
#include "NotesSection/MeetingNoteView.h"
#include "NotesSection/NoteEditor.h"
#include "support/WindowPictures.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace talmora::test {
namespace {

// Notes each widget that receives an event of one type.
class EventRecorder : public QObject
{
public:
    EventRecorder(QEvent::Type type, QList<QWidget *> &seen) : m_type(type), m_seen(seen) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type)
            m_seen.append(static_cast<QWidget *>(watched));
        return false;
    }

private:
    QEvent::Type m_type;
    QList<QWidget *> &m_seen;
};

class AccountNotesViewTest : public NotesFixture
{
protected:
    std::unique_ptr<AccountNotesView> makeView(AccountSync *sync)
    {
        auto view =
            std::make_unique<AccountNotesView>(store(), sync, AccountNotesTheme::meetings(false));
        view->resize(720, 560);
        view->show();
        QCoreApplication::processEvents();
        return view;
    }
    std::unique_ptr<AccountNotesView> makeView() { return makeView(m_sync.get()); }

    static QStringList shownTitles(const AccountNotesView &view)
    {
        QStringList titles;
        for (const SyncedNote &note : view.shown())
            titles.append(note.title);
        return titles;
    }

    static QString rowText(QWidget *row)
    {
        if (auto *button = qobject_cast<QAbstractButton *>(row))
            return button->text();
        return qobject_cast<QLabel *>(row)->text();
    }
};

// The search field comes with the fifth note; the query is trimmed and ignores case, and a
// query that matches nothing is shown as typed.
TEST_F(AccountNotesViewTest, SearchFindsNotesByTitleOrText)
{
    for (int index = 0; index < 4; ++index)
        saveNote(u"n%1"_s.arg(index), u"note %1"_s.arg(index), u"text %1"_s.arg(index));
    auto view = makeView();
    EXPECT_FALSE(view->findChild<QWidget *>(u"searchBox"_s)->isVisible());
    saveNote(u"budget"_s, u"the budget"_s, u"numbers for the launch"_s);
    EXPECT_TRUE(view->findChild<QWidget *>(u"searchBox"_s)->isVisible());
    EXPECT_EQ(view->rows().size(), 5);

    view->setSearch(u"  BUDGET "_s);
    EXPECT_EQ(shownTitles(*view), QStringList{u"the budget"_s});
    view->setSearch(u"LAUNCH"_s);
    EXPECT_EQ(shownTitles(*view), QStringList{u"the budget"_s});
    view->setSearch(u"   "_s);
    EXPECT_EQ(view->shown().size(), 5);
    view->setSearch(u"zebra "_s);
    ASSERT_EQ(view->rows().size(), 1);
    EXPECT_EQ(rowText(view->rows().front()), u"no note contains \u201Czebra \u201D."_s);

    // The query keeps filtering when deletions take the field away.
    view->setSearch(u"note"_s);
    deleteNote(u"n0"_s);
    deleteNote(u"n1"_s);
    EXPECT_FALSE(view->findChild<QWidget *>(u"searchBox"_s)->isVisible());
    EXPECT_EQ(shownTitles(*view), (QStringList{u"note 3"_s, u"note 2"_s}));
}

// A meeting note opens in the reader, any other note and a new one in the editor; empty notes
// are listed by their placeholders.
// In dark the search's placeholder took the desktop's near black on the dark field.
TEST_F(AccountNotesViewTest, TheSearchPlaceholderIsReadableInDark)
{
    QPalette dark = QApplication::palette();
    const QPalette original = dark;
    dark.setColor(QPalette::PlaceholderText, QColor(0x080808));
    QApplication::setPalette(dark);
    const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
    for (int index = 0; index < 5; ++index)
        saveNote(u"n%1"_s.arg(index), u"note %1"_s.arg(index), u"text %1"_s.arg(index));
    const AccountNotesTheme theme = AccountNotesTheme::meetings(true);
    AccountNotesView view(store(), m_sync.get(), theme);
    view.resize(720, 560);
    view.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view.findChild<QWidget *>(u"searchBox"_s)->isVisible());
    const QImage image = view.findChild<QLineEdit *>(u"talmora.notes.search"_s)->grab().toImage();
    EXPECT_GT(test::pixelsNear(image, theme.muted), 20)
        << "the placeholder is drawn in the theme's muted colour";
}

TEST_F(AccountNotesViewTest, NotesOpenInTheReaderOrTheEditor)
{
    const SyncedNote meeting = meetingNote();
    saveSynced(meeting);
    const SyncedNote plain = saveNote(u"plain"_s, {}, {});
    auto view = makeView();
    EXPECT_EQ(view->caption()->text(), u"notes on this computer."_s);
    ASSERT_EQ(view->rows().size(), 2);
    EXPECT_EQ(rowText(view->rows()[0]), u"untitled note"_s);
    EXPECT_TRUE(view->isMeeting(meeting.id));

    QTest::mouseClick(view->rows()[1], Qt::LeftButton);
    ASSERT_TRUE(view->reader());
    EXPECT_EQ(view->reader()->note(), meeting);
    view->reader()->accept();
    QTest::mouseClick(view->rows()[0], Qt::LeftButton);
    ASSERT_TRUE(view->editor());
    EXPECT_EQ(view->editor()->note(), plain);
    view->editor()->finish();
    QCoreApplication::processEvents();

    QTest::mouseClick(view->findChild<QWidget *>(u"talmora.notes.new"_s), Qt::LeftButton);
    ASSERT_TRUE(view->editor());
    EXPECT_TRUE(view->editor()->note().title.isEmpty());
    EXPECT_EQ(view->editor()->note().id.size(), 36);
}

// "edit as text" in the reader opens the editor on the same note once the reader is gone.
TEST_F(AccountNotesViewTest, EditAsTextInTheReaderOpensTheEditorAfterIt)
{
    const SyncedNote meeting = meetingNote();
    saveSynced(meeting);
    auto view = makeView();
    view->open(meeting);
    ASSERT_TRUE(view->reader());
    view->reader()->editAsText();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view->reader());
    ASSERT_TRUE(view->editor());
    EXPECT_EQ(view->editor()->note(), meeting);
}

// A revealed meeting note opens fresh in the reader and the id is cleared; while the editor
// is open the id waits.
TEST_F(AccountNotesViewTest, ARevealedNoteOpensOnceNoSheetIsOpen)
{
    const SyncedNote meeting = meetingNote();
    auto view = makeView();
    QSignalSpy cleared(view.get(), &AccountNotesView::revealChanged);
    view->newNote();
    saveSynced(meeting);
    view->setReveal(meeting.id);
    EXPECT_FALSE(view->reader());
    EXPECT_EQ(view->reveal(), meeting.id);
    view->editor()->finish();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    view->setVersion(1);
    ASSERT_TRUE(view->reader());
    EXPECT_EQ(view->reveal(), std::nullopt);
    ASSERT_EQ(cleared.size(), 1);
}

// A change of one note shows in its row in place, and the list is neither laid out nor drawn
// again beyond that row's preview: the other rows stay the widgets they were, untouched. A note
// edited into another form (a plain note into a meeting note) gets a row of that form.
TEST_F(AccountNotesViewTest, AChangeShowsInItsRowAlone)
{
    saveNote(u"a"_s, u"first"_s, u"one"_s);
    // Short texts whose widths are not whole pixels: their rows measure one line.
    saveNote(u"b"_s, u"groceries"_s, u"milk, bread, the good coffee"_s);
    saveSynced(meetingNote());
    // More rows than the window shows: the list scrolls.
    constexpr int others = 12;
    for (int index = 0; index < others; ++index)
        saveNote(u"other%1"_s.arg(index), u"other %1"_s.arg(index), u"more"_s);
    auto view = makeView();
    ASSERT_EQ(view->rows().size(), others + 3);
    const auto rowFor = [&](const QString &title) {
        for (QWidget *row : view->rows()) {
            if (rowText(row).startsWith(title))
                return row;
        }
        return static_cast<QWidget *>(nullptr);
    };
    QWidget *first = rowFor(u"first"_s);
    QWidget *second = rowFor(u"groceries"_s);
    QWidget *meeting = rowFor(u"Weekly product sync"_s);
    ASSERT_TRUE(first && second && meeting);
    auto *preview = second->findChild<ClampedText *>(u"talmora.notes.preview"_s);
    ASSERT_TRUE(preview);
    QWidget *list = second->parentWidget();
    const QRect listGeometry = list->geometry();
    QList<QWidget *> resized;
    EventRecorder recorder(QEvent::Resize, resized);
    for (QWidget *widget : {list, first, second, meeting})
        widget->installEventFilter(&recorder);
    for (const QString &text :
         {u"milk, bread, the good coffeea"_s, u"milk, bread, the good coffee"_s}) {
        saveNote(u"b"_s, u"groceries"_s, text);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ASSERT_EQ(view->rows().size(), others + 3);
        EXPECT_EQ(rowFor(u"groceries"_s), second);
        EXPECT_EQ(rowFor(u"first"_s), first);
        EXPECT_EQ(rowFor(u"Weekly product sync"_s), meeting);
        EXPECT_EQ(preview->text(), text);
        EXPECT_EQ(preview->lines(preview->contentsRect().width()), QStringList{text});
        EXPECT_EQ(list->geometry(), listGeometry);
        EXPECT_TRUE(resized.isEmpty()) << resized.size() << " widgets resized";
    }
    SyncedNote meetingText = meetingNote();
    meetingText.id = u"b"_s;
    saveSynced(meetingText);
    ASSERT_EQ(view->rows().size(), others + 3);
    EXPECT_FALSE(view->rows().contains(second));
    EXPECT_EQ(view->findChildren<QWidget *>(u"talmora.notes.meeting"_s).size(), 2);
}

// A preview shows two whole lines, the second ending in "…" when the text goes on; a short
// text shows its one line.
TEST_F(AccountNotesViewTest, APreviewShowsTwoWholeLines)
{
    saveNote(u"short"_s, u"short"_s, u"milk"_s);
    saveNote(u"long"_s, u"long"_s, u"the good coffee and the small tomatoes "_s.repeated(40));
    auto view = makeView();
    QCoreApplication::processEvents();
    const auto previewOf = [&](const QString &title) -> ClampedText * {
        for (QWidget *row : view->rows()) {
            if (rowText(row) == title)
                return row->findChild<ClampedText *>(u"talmora.notes.preview"_s);
        }
        return nullptr;
    };
    ClampedText *preview = previewOf(u"long"_s);
    ASSERT_TRUE(preview);
    const int lineHeight = preview->fontMetrics().lineSpacing();
    const QStringList lines = preview->lines(preview->contentsRect().width());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(u"\u2026"_s));
    EXPECT_EQ(preview->height(), 2 * lineHeight);
    ClampedText *shortPreview = previewOf(u"short"_s);
    ASSERT_TRUE(shortPreview);
    EXPECT_EQ(shortPreview->lines(shortPreview->width()), QStringList{u"milk"_s});
    EXPECT_EQ(shortPreview->height(), lineHeight);
}

// A section change takes the list away: an editor holding text it could not save stays open
// over the window with that text; one with everything saved goes with the list.
TEST_F(AccountNotesViewTest, AnEditorWithUnsavedTextOutlivesTheList)
{
    QWidget window;
    window.resize(720, 560);
    auto *view =
        new AccountNotesView(store(), m_sync.get(), AccountNotesTheme::meetings(false), &window);
    window.show();
    view->newNote();
    const QPointer<NoteEditor> editor = view->editor();
    ASSERT_TRUE(editor);
    const QString id = editor->note().id;
    const QString tooLong(NoteEditor::textLimit + 1, u'a');
    editor->textField()->setPlainText(tooLong);
    ASSERT_TRUE(editor->problem());
    view->hide();
    view->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->parentWidget(), &window);
    EXPECT_EQ(editor->textField()->toPlainText(), tooLong);
    editor->textField()->setPlainText(u"short"_s);
    editor->finish();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor);
    ASSERT_TRUE(stored(id));
    EXPECT_EQ(stored(id)->text, u"short"_s);

    auto *second =
        new AccountNotesView(store(), m_sync.get(), AccountNotesTheme::meetings(false), &window);
    second->newNote();
    const QPointer<NoteEditor> saved = second->editor();
    delete second;
    EXPECT_FALSE(saved);
}

// Deletion asks first, in the wording of the account, and removes only the confirmed note.
TEST_F(AccountNotesViewTest, DeletionAsksFirst)
{
    saveNote(u"keep"_s, u"keep"_s, {});
    const SyncedNote gone = saveNote(u"gone"_s, u"gone"_s, {});
    auto view = makeView();
    view->requestDelete(gone);
    ASSERT_TRUE(view->deleteConfirmation());
    EXPECT_EQ(view->deleteConfirmation()->text(), u"delete this note?"_s);
    EXPECT_EQ(view->deleteConfirmation()->informativeText(),
              u"this removes the note from this device."_s);
    view->deleteConfirmation()->reject();
    QCoreApplication::processEvents();
    EXPECT_TRUE(stored(u"gone"_s));

    activate(accountA);
    saveNote(u"gone"_s, u"gone"_s, {});
    view->requestDelete(gone);
    EXPECT_EQ(view->deleteConfirmation()->text(), u"delete this note from your account?"_s);
    view->confirmDelete();
    EXPECT_FALSE(stored(u"gone"_s));
    EXPECT_EQ(shownTitles(*view), QStringList{});
}

// The confirmation closes as soon as a change shows another account, without deleting.
TEST_F(AccountNotesViewTest, AnAccountChangeClosesTheConfirmation)
{
    const SyncedNote note = saveNote(u"shared"_s, u"guest's"_s, {});
    auto view = makeView();
    view->requestDelete(note);
    ASSERT_TRUE(view->deleteConfirmation());
    activate(accountA);
    saveNote(u"other"_s, u"a's"_s, {});
    QCoreApplication::processEvents();
    EXPECT_TRUE(!view->deleteConfirmation() || !view->deleteConfirmation()->isVisible());
    view->confirmDelete();
    activate(u"guest"_s);
    EXPECT_TRUE(stored(u"shared"_s));
}

// A deletion confirmed after a switch that no change reported yet must neither delete nor
// tombstone a note of the new account with the same id.
TEST_F(AccountNotesViewTest, ADeletionConfirmedAfterASwitchLeavesTheNewAccountAlone)
{
    activate(accountA);
    saveNote(u"same"_s, u"a's note"_s, {});
    activate(u"guest"_s);
    const SyncedNote guests = saveNote(u"same"_s, u"guest's note"_s, {});
    auto view = makeView(nullptr);
    view->requestDelete(guests);
    activate(accountA);
    view->confirmDelete();
    EXPECT_EQ(stored(u"same"_s), (SyncedNote{u"same"_s, u"a's note"_s, {}}));
    EXPECT_EQ(data().liveRecords(u"note"_s).size(), 1);
    activate(u"guest"_s);
    EXPECT_TRUE(stored(u"same"_s));
}

} // namespace
} // namespace talmora::test
