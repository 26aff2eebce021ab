#include "NotesSection/MeetingNoteView.h"

#include "Brand/Symbol.h"
#include "NotesFixture.h"
#include "fake/FakeReducedMotion.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace talmora::test {
namespace {

class MeetingNoteViewTest : public NotesFixture
{
protected:
    std::unique_ptr<MeetingNoteView> open(const SyncedNote &note)
    {
        m_edited.reset();
        auto view = std::make_unique<MeetingNoteView>(
            note, store(), m_sync.get(), AccountNotesTheme::meetings(false), false,
            [this](const SyncedNote &edited) { m_edited = edited; });
        view->show();
        return view;
    }

    static QStringList texts(const QWidget &view, const QString &identifier)
    {
        QStringList found;
        for (const QLabel *label : view.findChildren<QLabel *>(identifier))
            found.append(label->text());
        return found;
    }

    std::optional<SyncedNote> m_edited;
};

// A written meeting: facts, title, each kind of section with its markers, and action rows.
TEST_F(MeetingNoteViewTest, AMeetingDocumentShowsItsSections)
{
    const SyncedNote note = meetingNote();
    saveSynced(note);
    auto view = open(note);
    ASSERT_TRUE(view->document());
    const QString meta = view->findChild<QLabel *>(u"talmora.meeting.meta"_s)->text();
    EXPECT_TRUE(meta.endsWith(u"  \u00B7  2 min  \u00B7  13 words"_s)) << meta.toStdString();
    EXPECT_EQ(view->findChild<QLabel *>(u"talmora.meeting.title"_s)->accessibleName(),
              u"Weekly product sync"_s);
    const QList<QWidget *> sections = view->findChildren<QWidget *>(u"talmora.meeting.section"_s);
    ASSERT_EQ(sections.size(), 4);
    QStringList decisions;
    for (const QLabel *label : sections[1]->findChildren<QLabel *>())
        decisions.append(label->text());
    EXPECT_EQ(decisions, (QStringList{u"decisions"_s, u"02"_s, u"01"_s, u"Ship on Friday"_s,
                                      u"02"_s, u"Keep the old pricing"_s}));
    QStringList questions;
    for (const QLabel *label : sections[3]->findChildren<QLabel *>())
        questions.append(label->text());
    EXPECT_TRUE(questions.contains(u"?"_s));
    ASSERT_EQ(view->actionButtons().size(), 2);
    EXPECT_EQ(view->actionButtons()[0]->accessibleName(), u"call the supplier"_s);
    // An action item's text lines up with the other sections' items.
    QCoreApplication::processEvents();
    const QLabel *decision = sections[1]->findChildren<QLabel *>()[3];
    const QLabel *action = view->actionButtons()[0]->findChild<QLabel *>();
    EXPECT_EQ(action->mapTo(view.get(), QPoint()).x(), decision->mapTo(view.get(), QPoint()).x());
    EXPECT_FALSE(view->findChild<QLabel *>(u"talmora.meeting.notice"_s));
    EXPECT_TRUE(view->button(u"talmora.meeting.copy"_s)->isVisible());
}

// Ticking an item rewrites its line in the stored note and shows it done, on the same row: the
// scroll position and the keyboard focus stay, and assistive technologies read a checked item.
// Ticking it again restores the open marker.
TEST_F(MeetingNoteViewTest, TickingAnActionItemSavesTheNoteInPlace)
{
    const SyncedNote note = meetingNote();
    saveSynced(note);
    auto view = open(note);
    view->resize(view->minimumSize());
    QApplication::setActiveWindow(view.get());
    QCoreApplication::processEvents();
    QAbstractButton *row = view->actionButtons()[0];
    QScrollBar *scroll =
        view->findChild<QScrollArea *>(u"talmora.meeting.note"_s)->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    scroll->setValue(scroll->maximum());
    const int scrolled = scroll->value();
    QTest::mouseClick(row, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(stored(note.id)->text.contains(u"\n\u2713 call the supplier"_s));
    ASSERT_EQ(view->actionButtons()[0], row);
    EXPECT_TRUE(row->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), row);
    EXPECT_EQ(scroll->value(), scrolled);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(row);
    ASSERT_TRUE(accessible);
    EXPECT_TRUE(accessible->state().checkable);
    EXPECT_TRUE(accessible->state().checked);
    EXPECT_EQ(accessible->text(QAccessible::Name), u"call the supplier"_s);

    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(stored(note.id)->text, note.text);
    EXPECT_FALSE(row->isChecked());
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(row)->state().checked);
}

// The transcript starts collapsed; its toggle shows every paragraph with its stamp, in place:
// the toggle keeps the focus and the page its scroll position.
TEST_F(MeetingNoteViewTest, TheTranscriptOpensAndClosesInPlace)
{
    const SyncedNote note = meetingNote();
    auto view = open(note);
    view->resize(view->minimumSize());
    QApplication::setActiveWindow(view.get());
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->findChild<QWidget *>(u"talmora.meeting.transcript"_s));
    auto *toggle = view->findChild<QAbstractButton *>(u"talmora.meeting.transcript.toggle"_s);
    EXPECT_EQ(toggle->accessibleName(), u"show transcript"_s);
    QScrollBar *scroll =
        view->findChild<QScrollArea *>(u"talmora.meeting.note"_s)->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    scroll->setValue(scroll->maximum());
    const int scrolled = scroll->value();
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->findChild<QWidget *>(u"talmora.meeting.transcript"_s));
    EXPECT_TRUE(view->findChild<QWidget *>(u"talmora.meeting.transcript"_s)->isVisible());
    EXPECT_EQ(view->findChild<QAbstractButton *>(u"talmora.meeting.transcript.toggle"_s), toggle);
    EXPECT_EQ(toggle->accessibleName(), u"hide transcript"_s);
    EXPECT_EQ(QApplication::focusWidget(), toggle);
    EXPECT_EQ(scroll->value(), scrolled);
    QStringList lines;
    for (const QLabel *label :
         view->findChild<QWidget *>(u"talmora.meeting.transcript"_s)->findChildren<QLabel *>())
        lines.append(label->text());
    EXPECT_EQ(lines,
              (QStringList{u"00:00"_s, u"we reviewed the budget"_s, u"01:05"_s,
                           u"the launch is on friday"_s, u"02:10"_s, u"ana sends the report"_s}));
    view->setShowTranscript(false);
    EXPECT_EQ(toggle->accessibleName(), u"show transcript"_s);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !view->findChild<QWidget *>(u"talmora.meeting.transcript"_s)->isVisible(); }));
}

// A long title wraps at its spaces within the view's narrowest width, its last word in view.
TEST_F(MeetingNoteViewTest, ALongTitleWrapsAtItsSpaces)
{
    SyncedNote note = meetingNote();
    note.title = u"Quarterly planning review with the product, design and engineering leads"_s;
    auto view = open(note);
    view->resize(view->minimumSize());
    QCoreApplication::processEvents();
    const auto *title = view->findChild<QLabel *>(u"talmora.meeting.title"_s);
    EXPECT_LE(title->minimumSizeHint().width(), view->width() - 56);
    EXPECT_LE(title->mapTo(view.get(), QPoint(title->width(), 0)).x(), view->width());
    EXPECT_GT(title->height(), 2 * QFontMetrics(title->font()).height());
    const QString folder = QCoreApplication::applicationDirPath() + u"/notes-pictures"_s;
    QDir().mkpath(folder);
    view->grab().save(folder + u"/reader-long-title-minimum.png"_s);
}

// Without notes: the notice, no "copy notes", and sharing hands on the transcript.
TEST_F(MeetingNoteViewTest, ATranscriptWithoutNotesSharesTheTranscript)
{
    const SyncedNote note = meetingNote(false);
    auto view = open(note);
    EXPECT_TRUE(view->findChild<QLabel *>(u"talmora.meeting.notice"_s));
    EXPECT_FALSE(view->button(u"talmora.meeting.copy"_s)->isVisible());
    EXPECT_EQ(view->shareText(), view->document()->transcriptText());
    QTest::mouseClick(view->button(u"talmora.meeting.copyTranscript"_s), Qt::LeftButton);
    EXPECT_EQ(m_board.plainText(), view->document()->transcriptText());
    EXPECT_EQ(view->copied(), u"transcript copied"_s);

    QTemporaryDir folder;
    EXPECT_TRUE(view->saveSharedText(folder.filePath(u"notes.txt"_s)));
    QFile saved(folder.filePath(u"notes.txt"_s));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), view->document()->transcriptText());
    EXPECT_FALSE(view->saveSharedText(folder.filePath(u"missing/notes.txt"_s)));
    EXPECT_TRUE(view->copied()->startsWith(u"couldn't save the file"_s));
}

// How far the drawn label stands out from the surface: the largest colour distance of its
// pixels from the surface colour.
int inkOf(QWidget &view, const QWidget &label, const QColor &surface)
{
    const QImage picture = view.grab(QRect(label.mapTo(&view, QPoint()), label.size())).toImage();
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor found = picture.pixelColor(x, y);
            ink = std::max(ink, std::abs(found.red() - surface.red()) +
                                    std::abs(found.green() - surface.green()) +
                                    std::abs(found.blue() - surface.blue()));
        }
    }
    return ink;
}

class CopiedMotionTest : public MeetingNoteViewTest, public testing::WithParamInterface<bool>
{
};

// "transcript copied" fades in over 0.2 s and out again once its 2 s are over, as drawn; under
// reduced motion it shows and goes at once.
TEST_P(CopiedMotionTest, TheConfirmationFadesInAndOut)
{
    const bool reduced = GetParam();
    const InstalledReducedMotion motion(reduced);
    const AccountNotesTheme theme = AccountNotesTheme::meetings(false);
    auto view = open(meetingNote(false));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QLabel *label = view->findChild<QLabel *>(u"talmora.meeting.copied"_s);
    QVariantAnimation *fade = view->copiedFade();

    QTest::mouseClick(view->button(u"talmora.meeting.copyTranscript"_s), Qt::LeftButton);
    ASSERT_TRUE(label->isVisible());
    EXPECT_EQ(fade->state() == QAbstractAnimation::Running, !reduced);
    if (!reduced) {
        fade->pause();
        fade->setCurrentTime(MeetingNoteView::copiedFadeMilliseconds / 4);
        const int partly = inkOf(*view, *label, theme.surface);
        fade->setCurrentTime(MeetingNoteView::copiedFadeMilliseconds);
        const int whole = inkOf(*view, *label, theme.surface);
        EXPECT_GT(partly, whole / 5);
        EXPECT_LT(partly, whole * 3 / 4);
        fade->stop();
    }
    const int shown = inkOf(*view, *label, theme.surface);
    EXPECT_GT(shown, 60) << "the confirmation is drawn";

    // The two seconds' timer is a coarse one: it may end up to a twentieth late.
    QTest::qWait(MeetingNoteView::copiedMilliseconds * 19 / 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->copied(); }, 1000));
    if (!reduced) {
        ASSERT_EQ(fade->state(), QAbstractAnimation::Running);
        EXPECT_TRUE(label->isVisible()) << "it stays while it fades out";
        fade->pause();
        fade->setCurrentTime(MeetingNoteView::copiedFadeMilliseconds / 4);
        const int fading = inkOf(*view, *label, theme.surface);
        EXPECT_LT(fading, shown * 3 / 4);
        EXPECT_GT(fading, shown / 5);
        fade->resume();
        EXPECT_TRUE(QTest::qWaitFor([&] { return fade->state() == QAbstractAnimation::Stopped; }));
    }
    EXPECT_FALSE(label->isVisible());
}

INSTANTIATE_TEST_SUITE_P(MeetingNoteView, CopiedMotionTest, testing::Bool(),
                         [](const auto &info) { return info.param ? "reduced" : "moving"; });

// The sum of how far each pixel of the picture stands out from the surface.
qint64 totalInkOf(const QImage &picture, const QColor &surface)
{
    qint64 ink = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor found = picture.pixelColor(x, y);
            ink += std::abs(found.red() - surface.red()) +
                   std::abs(found.green() - surface.green()) +
                   std::abs(found.blue() - surface.blue());
        }
    }
    return ink;
}

QImage drawnOn(QWidget &view, const QWidget &part)
{
    return view.grab(QRect(part.mapTo(&view, QPoint()), part.size())).toImage();
}

class ReaderMotionTest : public MeetingNoteViewTest, public testing::WithParamInterface<bool>
{
};

// Ticking an item changes its mark with a motion, as drawn: a quarter of the way through, the
// open circle has shrunk and faded and the filled check is still growing in; at the end the
// check is drawn whole. Under reduced motion the check shows at once.
TEST_P(ReaderMotionTest, ATickedItemsMarkChanges)
{
    const bool reduced = GetParam();
    const InstalledReducedMotion motion(reduced);
    const AccountNotesTheme theme = AccountNotesTheme::meetings(false);
    const SyncedNote note = meetingNote();
    saveSynced(note);
    auto view = open(note);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QAbstractButton *row = view->actionButtons()[0];
    auto *mark = row->findChild<SymbolView *>();
    const QImage circle = drawnOn(*view, *mark);

    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(row->isChecked());
    auto *change = mark->findChild<QVariantAnimation *>();
    ASSERT_TRUE(change);
    EXPECT_EQ(change->state() == QAbstractAnimation::Running, !reduced);
    std::optional<QImage> midway;
    if (!reduced) {
        change->pause();
        change->setCurrentTime(MeetingNoteView::itemChangeMilliseconds / 4);
        midway = drawnOn(*view, *mark);
        change->setCurrentTime(MeetingNoteView::itemChangeMilliseconds);
    }
    const QImage done = drawnOn(*view, *mark);
    const qint64 doneInk = totalInkOf(done, theme.surface);
    EXPECT_GT(doneInk, 2 * totalInkOf(circle, theme.surface)) << "the check is filled";
    EXPECT_EQ(mark->symbol(), u"checkmark.circle.fill"_s);
    if (midway) {
        EXPECT_LT(totalInkOf(*midway, theme.surface), doneInk * 3 / 4);
        EXPECT_FALSE(*midway == circle);
    }
}

// The transcript fades in when opened and out when closed, staying in place until it has
// faded; under reduced motion it shows and goes at once.
TEST_P(ReaderMotionTest, TheTranscriptFadesInAndOut)
{
    const bool reduced = GetParam();
    const InstalledReducedMotion motion(reduced);
    const AccountNotesTheme theme = AccountNotesTheme::meetings(false);
    auto view = open(meetingNote());
    view->resize(660, 1400);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    auto *toggle = view->findChild<QAbstractButton *>(u"talmora.meeting.transcript.toggle"_s);
    QVariantAnimation *fade = view->transcriptFade();

    QTest::mouseClick(toggle, Qt::LeftButton);
    QCoreApplication::processEvents();
    QWidget *list = view->findChild<QWidget *>(u"talmora.meeting.transcript"_s);
    ASSERT_TRUE(list && list->isVisible());
    EXPECT_EQ(fade->state() == QAbstractAnimation::Running, !reduced);
    if (!reduced) {
        fade->pause();
        fade->setCurrentTime(MeetingNoteView::transcriptFadeMilliseconds / 4);
        const int partly = inkOf(*view, *list, theme.surface);
        fade->setCurrentTime(MeetingNoteView::transcriptFadeMilliseconds);
        const int whole = inkOf(*view, *list, theme.surface);
        EXPECT_GT(partly, whole / 5);
        EXPECT_LT(partly, whole * 3 / 4);
        fade->stop();
    }
    const int shown = inkOf(*view, *list, theme.surface);
    EXPECT_GT(shown, 100) << "the transcript is drawn";

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(fade->state() == QAbstractAnimation::Running, !reduced);
    if (!reduced) {
        EXPECT_TRUE(list->isVisible()) << "it stays while it fades out";
        fade->pause();
        fade->setCurrentTime(MeetingNoteView::transcriptFadeMilliseconds / 4);
        const int fading = inkOf(*view, *list, theme.surface);
        EXPECT_LT(fading, shown * 3 / 4);
        EXPECT_GT(fading, shown / 5);
        fade->resume();
        EXPECT_TRUE(QTest::qWaitFor([&] { return fade->state() == QAbstractAnimation::Stopped; }));
    }
    EXPECT_FALSE(list->isVisible());
}

INSTANTIATE_TEST_SUITE_P(MeetingNoteView, ReaderMotionTest, testing::Bool(),
                         [](const auto &info) { return info.param ? "reduced" : "moving"; });

// "save as a text file…" asks without blocking: the call returns with the dialog open, and the
// chosen file receives the shared text.
TEST_F(MeetingNoteViewTest, SavingAsATextFileAsksWithoutBlocking)
{
    auto view = open(meetingNote());
    bool returned = false;
    bool blocked = false;
    QTimer::singleShot(0, view.get(), [&] {
        if (returned)
            return;
        blocked = true;
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    view->saveAsTextFile();
    returned = true;
    EXPECT_FALSE(blocked);
    ASSERT_TRUE(view->saveDialog());
    EXPECT_TRUE(view->saveDialog()->isVisible());
    QTemporaryDir folder;
    Q_EMIT view->saveDialog()->fileSelected(folder.filePath(u"notes.txt"_s));
    QFile saved(folder.filePath(u"notes.txt"_s));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), view->shareText());
    view->saveDialog()->close();
}

// Any other text shows as its title and plain text, with only "edit as text" and "done".
TEST_F(MeetingNoteViewTest, PlainTextShowsAsItIs)
{
    auto view = open({u"p"_s, u"groceries"_s, u"milk\nbread"_s});
    EXPECT_FALSE(view->document());
    EXPECT_EQ(view->findChild<QLabel *>(u"talmora.note.shownText"_s)->text(), u"milk\nbread"_s);
    EXPECT_FALSE(view->button(u"talmora.meeting.copyTranscript"_s)->isVisible());
    EXPECT_FALSE(view->button(u"talmora.meeting.share"_s)->isVisible());
    QTest::mouseClick(view->button(u"talmora.meeting.edit"_s), Qt::LeftButton);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(m_edited, (SyncedNote{u"p"_s, u"groceries"_s, u"milk\nbread"_s}));
}

// Edits made elsewhere reach the view; the note's deletion or an account switch closes it,
// and a tick after a switch writes nothing.
TEST_F(MeetingNoteViewTest, TheViewFollowsTheStore)
{
    const SyncedNote note = meetingNote();
    saveSynced(note);
    auto view = open(note);
    saveSynced({note.id, u"Renamed"_s, note.text});
    EXPECT_EQ(view->note().title, u"Renamed"_s);
    saveNote(u"other"_s, u"other"_s, {});
    EXPECT_TRUE(view->isVisible());
    deleteNote(note.id);
    EXPECT_FALSE(view->isVisible());

    saveSynced(note);
    auto second = open(note);
    activate(accountA);
    takeWrites();
    second->toggleItem(second->document()->sections[2].items[0].line);
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(takeWrites(), 0);
}

} // namespace
} // namespace talmora::test
