#include "NotesSection/NoteEditor.h"

#include "NotesFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace talmora::test {
namespace {

class NoteEditorTest : public NotesFixture
{
protected:
    std::unique_ptr<NoteEditor> open(const SyncedNote &note)
    {
        auto editor = std::make_unique<NoteEditor>(note, store(), m_sync.get(),
                                                   AccountNotesTheme::meetings(false));
        editor->show();
        takeWrites();
        return editor;
    }
};

// A new note is written from its first letter; emptied again it is still written, because it
// is in the store now; closed untouched it never is.
TEST_F(NoteEditorTest, EachEditIsWrittenAndAnUntouchedNewNoteIsNot)
{
    auto untouched = open({u"n0"_s, {}, {}});
    untouched->finish();
    EXPECT_FALSE(untouched->isVisible());
    EXPECT_FALSE(stored(u"n0"_s));

    auto editor = open({u"n1"_s, {}, {}});
    EXPECT_EQ(editor->statusText(), u"saved as you type"_s);
    QTest::keyClicks(editor->findChild<QLineEdit *>(u"talmora.note.title"_s), u"a"_s);
    EXPECT_EQ(stored(u"n1"_s), (SyncedNote{u"n1"_s, u"a"_s, {}}));
    QTest::keyClick(editor->findChild<QLineEdit *>(u"talmora.note.title"_s), Qt::Key_Backspace);
    EXPECT_EQ(stored(u"n1"_s), (SyncedNote{u"n1"_s, {}, {}}));
    editor->textField()->setFocus();
    QTest::keyClicks(editor->textField(), u"milk"_s);
    EXPECT_EQ(stored(u"n1"_s)->text, u"milk"_s);
    EXPECT_EQ(takeWrites(), 6);
    EXPECT_EQ(editor->statusText(), u"saved on this computer"_s);
}

struct Limit
{
    const char *name;
    QString title;
    QString text;
    bool accepted;
};

void PrintTo(const Limit &limit, std::ostream *out)
{
    *out << limit.name;
}

class NoteEditorLimitTest : public NoteEditorTest, public ::testing::WithParamInterface<Limit>
{
};

// The limits count UTF-16 units: exactly at the limit is written; over it nothing is, the
// problem shows, and neither done nor the sheet's own dismissal closes it until the text is
// shortened.
TEST_P(NoteEditorLimitTest, LimitsAreCountedInUtf16Units)
{
    const Limit limit = GetParam();
    auto editor = open({u"long"_s, {}, {}});
    editor->findChild<QLineEdit *>(u"talmora.note.title"_s)->setText(limit.title);
    Q_EMIT editor->findChild<QLineEdit *>(u"talmora.note.title"_s)->textEdited(limit.title);
    editor->textField()->setPlainText(limit.text);
    if (limit.accepted) {
        EXPECT_EQ(stored(u"long"_s), (SyncedNote{u"long"_s, limit.title, limit.text}));
        EXPECT_FALSE(editor->problem());
        return;
    }
    EXPECT_FALSE(stored(u"long"_s) && stored(u"long"_s)->text == limit.text &&
                 stored(u"long"_s)->title == limit.title);
    EXPECT_EQ(editor->problem(), QString(NoteEditor::limitProblem));
    EXPECT_EQ(editor->statusLine()->text(), QString(NoteEditor::limitProblem));
    editor->finish();
    EXPECT_TRUE(editor->isVisible());
    editor->reject();
    EXPECT_TRUE(editor->isVisible());

    editor->findChild<QLineEdit *>(u"talmora.note.title"_s)->setText(u"short"_s);
    Q_EMIT editor->findChild<QLineEdit *>(u"talmora.note.title"_s)->textEdited(u"short"_s);
    editor->textField()->setPlainText(u"short"_s);
    EXPECT_FALSE(editor->problem());
    EXPECT_EQ(stored(u"long"_s), (SyncedNote{u"long"_s, u"short"_s, u"short"_s}));
    editor->finish();
    EXPECT_FALSE(editor->isVisible());
}

const QString emoji = u"\U0001F600"_s;

INSTANTIATE_TEST_SUITE_P(
    Limits, NoteEditorLimitTest,
    ::testing::Values(Limit{"title200", QString(200, u'a'), u"x"_s, true},
                      Limit{"title200Emoji", emoji.repeated(200), u"x"_s, false},
                      Limit{"title201", QString(201, u'a'), u"x"_s, false},
                      Limit{"text100000", u"t"_s, QString(100'000, u'a'), true},
                      Limit{"text100001", u"t"_s, QString(100'001, u'a'), false}),
    [](const auto &info) { return std::string(info.param.name); });

// A change of the note that arrives from elsewhere replaces the text under edit and is not
// written back: only the remote write announces a change. While a problem is shown the text
// under edit is kept.
TEST_F(NoteEditorTest, ARemoteChangeIsShownAndNotEchoed)
{
    saveNote(u"n"_s, u"plan"_s, u"first"_s);
    auto editor = open(*stored(u"n"_s));
    saveNote(u"n"_s, u"plan"_s, u"changed on the phone"_s);
    EXPECT_EQ(editor->textField()->toPlainText(), u"changed on the phone"_s);
    EXPECT_EQ(editor->note().text, u"changed on the phone"_s);
    EXPECT_EQ(takeWrites(), 1);

    saveNote(u"n"_s, u"new title"_s, u"changed on the phone"_s);
    EXPECT_EQ(editor->findChild<QLineEdit *>(u"talmora.note.title"_s)->text(), u"new title"_s);
    EXPECT_EQ(takeWrites(), 1);

    editor->textField()->setPlainText(QString(100'001, u'a'));
    ASSERT_TRUE(editor->problem());
    saveNote(u"n"_s, u"new title"_s, u"again"_s);
    EXPECT_EQ(editor->textField()->toPlainText().size(), 100'001);
}

// The sheet belongs to the account it opened under: after a switch the next edit closes it
// and writes nothing into the new account.
TEST_F(NoteEditorTest, AnAccountSwitchClosesTheSheetWithoutWriting)
{
    saveNote(u"n"_s, u"plan"_s, u"first"_s);
    auto editor = open(*stored(u"n"_s));
    activate(accountA);
    takeWrites();
    editor->textField()->setPlainText(u"typed after the switch"_s);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(takeWrites(), 0);
    EXPECT_FALSE(stored(u"n"_s));
}

// A written note deleted elsewhere closes its sheet; a never-written one stays open.
TEST_F(NoteEditorTest, ADeletionElsewhereClosesAWrittenNote)
{
    saveNote(u"n"_s, u"plan"_s, u"first"_s);
    auto written = open(*stored(u"n"_s));
    auto fresh = open({u"fresh"_s, {}, {}});
    deleteNote(u"n"_s);
    EXPECT_FALSE(written->isVisible());
    EXPECT_TRUE(fresh->isVisible());
}

// Whether the line's drawn text holds the colour: some pixel of its glyphs comes close to it.
bool drawnIn(QLabel *line, const QColor &colour)
{
    const QImage picture = line->grab().toImage();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor found = picture.pixelColor(x, y);
            if (std::abs(found.red() - colour.red()) + std::abs(found.green() - colour.green()) +
                    std::abs(found.blue() - colour.blue()) <=
                24)
                return true;
        }
    }
    return false;
}

// Signed in, a written note waits for the service, in the muted colour; a refusal of this note
// by the service is shown ahead of anything else, in the alarm colour.
TEST_F(NoteEditorTest, TheStatusLineFollowsTheAccount)
{
    activate(accountA);
    const AccountNotesTheme theme = AccountNotesTheme::meetings(false);
    auto editor = open({u"n"_s, {}, {}});
    QTest::keyClicks(editor->findChild<QLineEdit *>(u"talmora.note.title"_s), u"a"_s);
    EXPECT_EQ(editor->statusText(), u"saved on this computer \u00B7 waiting to sync"_s);
    EXPECT_EQ(editor->saveState().form, NoteSaveState::Form::waiting);
    EXPECT_TRUE(drawnIn(editor->statusLine(), theme.muted));
    EXPECT_FALSE(drawnIn(editor->statusLine(), theme.alarm));

    // The service refuses the note; the change counter tells the sheet.
    const AccountContext owner = data().currentContext();
    const std::optional<SyncMutation> mutation = data().nextMutation(owner);
    ASSERT_TRUE(mutation);
    ASSERT_EQ(mutation->id, u"n"_s);
    data().rejectMutation(*mutation, owner, u"this note is too large to sync."_s);
    saveNote(u"other"_s, u"other"_s, {});
    EXPECT_EQ(editor->statusText(),
              u"saved on this computer \u00B7 this note is too large to sync."_s);
    EXPECT_EQ(editor->statusLine()->text(), editor->statusText());
    EXPECT_TRUE(drawnIn(editor->statusLine(), theme.alarm));

    NoteEditor plain({u"p"_s, {}, {}}, store(), m_sync.get(), std::nullopt);
    QTest::keyClicks(plain.findChild<QLineEdit *>(u"talmora.note.title"_s), u"a"_s);
    EXPECT_EQ(plain.statusText(), u"saved on this device \u00B7 waiting to sync"_s);
}

} // namespace
} // namespace talmora::test
