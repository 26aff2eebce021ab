/*
 * Drives the style editor sheet as a user would: it opens the sheet from the pane for a new or
 * existing entry, types or presses keys, and leaves by save, cancel, escape or closing. Results
 * are read both from the sheet's own state and from the lists in the model's store, so a case can
 * show that a refused or abandoned edit left the store as it was. Pending events are run after
 * leaving, so that a close put off to the event loop has happened before a test asks whether
 * editor() is still there.
 */
#include "StylesTestEnvironment.h"
#include "support/ExactTexts.h"

#include "Store/AccountDataStore.h"
#include "Writing/PromptBudget.h"

#include <QMessageBox>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using Kind = StyleList::Kind;

namespace {

using Editor = test::StylesPane;

// The longest description the budget offers for a part with nothing else in it.
qsizetype offered(Kind kind)
{
    // For a format this is the room before its header; the header of the typed name takes its
    // share on top, so a format fits less than this.
    return kind == Kind::tone ? PromptBudget::toneDescriptionLimit()
                              : PromptBudget::limit - 2 - PromptBudget::formatFixedSize();
}

struct BudgetCase
{
    const char *name;
    Kind kind;
    // Characters past the header-less limit; a format's own "Shape: …" header comes on top.
    qsizetype over;
    bool fits;
};

std::ostream &operator<<(std::ostream &out, const BudgetCase &row)
{
    return out << row.name;
}

constexpr BudgetCase kBudgetCases[] = {
    {"toneAtTheLimit", Kind::tone, 0, true},
    {"toneOneOver", Kind::tone, 1, false},
    {"formatWellUnder", Kind::format, -200, true},
    {"formatOneOver", Kind::format, 1, false},
    // The header of the name being typed counts: the check once used the name the new format
    // opened with, which is empty, and let this through.
    {"formatFitsOnlyWithoutItsHeader", Kind::format, 0, false},
};

class BudgetWhileTyping : public Editor, public testing::WithParamInterface<BudgetCase>
{
};

TEST_P(BudgetWhileTyping, ShowsTheProblemAndHoldsSaveAsTheTextGrows)
{
    const BudgetCase &row = GetParam();
    pane();
    clickNew(row.kind);
    ASSERT_TRUE(editor());
    // Formats and tones are stored in separate lists, so the count is taken from the one this row
    // could change.
    const qsizetype storedBefore =
        row.kind == Kind::format ? model->store()->shapes().size() : model->store()->modes().size();
    nameField()->setText(u"Minutes"_s);
    // A tone row with over 1 types one character more than the limit, so a check that is off by
    // one fails either here or at 0.
    descriptionField()->setPlainText(QString(offered(row.kind) + row.over, u'x'));
    const QString message = u"this description is too long to use. shorten it to "_s;
    EXPECT_EQ(editor()->canSave(), row.fits);
    EXPECT_EQ(editorButton("mac.styles.save")->isEnabled(), row.fits);
    EXPECT_EQ(editor()->problem().has_value(), !row.fits);
    if (!row.fits) {
        EXPECT_TRUE(editor()->problem()->startsWith(message));
        // Checks that the sheet displays the message, not just that it holds one.
        EXPECT_TRUE(test::showsText(*editor(), *editor()->problem()));
        // Return and the button do nothing while it is over.
        QTest::keyClick(nameField(), Qt::Key_Return);
        // Lets a close that waits in the event loop happen before the check that the sheet is
        // still open.
        QCoreApplication::processEvents();
        ASSERT_TRUE(editor());
        EXPECT_EQ(row.kind == Kind::format ? model->store()->shapes().size()
                                           : model->store()->modes().size(),
                  storedBefore);
    }

    // Cut back under the limit: the line goes and "save" comes back.
    descriptionField()->setPlainText(u"short"_s);
    EXPECT_FALSE(editor()->problem());
    EXPECT_TRUE(editorButton("mac.styles.save")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(StyleEditor, BudgetWhileTyping, testing::ValuesIn(kBudgetCases),
                         [](const testing::TestParamInfo<BudgetCase> &info) {
                             return std::string(info.param.name);
                         });

struct NameCase
{
    const char *name;
    bool isNew;
    // Plain UTF-16 pointers keep the table constexpr, which a QString member wouldn't allow.
    const char16_t *typedName;
    const char16_t *description;
    bool canSave;
};

std::ostream &operator<<(std::ostream &out, const NameCase &row)
{
    return out << row.name;
}

// A name needs something other than spaces. An empty description is accepted in an edit, where it
// can mean going back to the built-in text, but not for a new entry.
constexpr NameCase kNameCases[] = {
    {"emptyName", false, u"", u"fine", false},
    {"spacesOnlyName", false, u"   ", u"fine", false},
    {"newWithEmptyDescription", true, u"Minutes", u"  ", false},
    {"editWithEmptyDescription", false, u"Minutes", u"", true},
    {"newWithBoth", true, u"Q&A", u"questions", true},
};

class NameAndDescription : public Editor, public testing::WithParamInterface<NameCase>
{
};

TEST_P(NameAndDescription, DecideWhetherSaveIsOffered)
{
    const NameCase &row = GetParam();
    pane();
    if (row.isNew)
        clickNew(Kind::tone);
    else
        chooseOption(Kind::tone, 1, u"edit"_s);
    ASSERT_TRUE(editor());
    nameField()->setText(QString::fromUtf16(row.typedName));
    descriptionField()->setPlainText(QString::fromUtf16(row.description));
    EXPECT_EQ(editorButton("mac.styles.save")->isEnabled(), row.canSave);
}

INSTANTIATE_TEST_SUITE_P(StyleEditor, NameAndDescription, testing::ValuesIn(kNameCases),
                         [](const testing::TestParamInfo<NameCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(Editor, SavePassesTheTrimmedValuesAndAnEmptyDescriptionRestoresTheBuiltInText)
{
    pane();
    // chooseOption takes a position, so the row is looked up by id rather than relying on the
    // order of the list.
    const int email = int(ids(Kind::format).indexOf(u"email"_s));
    chooseOption(Kind::format, email, u"edit"_s);
    fillAndSave(u"  Letters & mail \n"_s, u"\n  warm, two paragraphs  "_s);
    ASSERT_FALSE(editor());
    OutputShape stored = model->store()->shape(u"email"_s);
    EXPECT_EQ(stored.name, u"Letters & mail"_s);
    // The chip name follows from the trimmed name, in lower case.
    EXPECT_EQ(stored.chipName, u"letters & mail"_s);
    EXPECT_EQ(stored.customInstructions, u"warm, two paragraphs"_s);

    chooseOption(Kind::format, email, u"edit"_s);
    EXPECT_EQ(descriptionField()->toPlainText(), u"warm, two paragraphs"_s);
    fillAndSave(u"Letters & mail"_s, QString());
    stored = model->store()->shape(u"email"_s);
    // An empty description is stored as no text at all, which is what makes effectiveInstructions
    // return the built-in one.
    EXPECT_FALSE(stored.customInstructions);
    EXPECT_EQ(stored.effectiveInstructions(), OutputShape::builtIn(u"email"_s)->instructions);
}

// A refused write used to close the sheet as if the entry were stored.
TEST_F(Editor, ASaveTheStoreRefusesKeepsTheSheetOpenWithTheStoresReason)
{
    pane();
    for (const Kind kind : {Kind::format, Kind::tone}) {
        clickNew(kind);
        ASSERT_TRUE(editor());
        // With no active account the store has nowhere to save, so the write is refused.
        model->store()->accountData().activate(std::nullopt);
        fillAndSave(u"Minutes"_s, u"one line per decision"_s);
        ASSERT_TRUE(editor()) << StyleList::kindWord(kind).toStdString();
        EXPECT_TRUE(editor()->isVisible());
        EXPECT_EQ(editor()->problem(), QString(AccountDataStore::saveFailedText));
        EXPECT_TRUE(test::showsText(*editor(), QString(AccountDataStore::saveFailedText)));
        EXPECT_EQ(nameField()->text(), u"Minutes"_s);
        EXPECT_EQ(descriptionField()->toPlainText(), u"one line per decision"_s);
        // The sheet still guards what was typed.
        EXPECT_TRUE(editor()->hasChanges());
        // Closes the sheet without the question, so the next kind starts with none open.
        editor()->discard();
        QCoreApplication::processEvents();
        ASSERT_FALSE(editor());
        // Brings the account back, so the next round opens its sheet under the same conditions as
        // the first.
        model->store()->accountData().activate(u"guest"_s);
    }
}

enum class Leave
{
    cancelButton,
    escape,
    closeWindow
};

struct DiscardCase
{
    const char *name;
    // What is typed after the sheet opens for an existing tone.
    const char16_t *nameSuffix;
    // Types a letter and removes it by key, which leaves the text equal to the original: whether
    // to ask goes by the content, not by the field having been touched.
    bool typeAndUndo;
    Leave leave;
    bool asks;
};

std::ostream &operator<<(std::ostream &out, const DiscardCase &row)
{
    return out << row.name;
}

// A trailing space counts as a change although saving would trim it off.
constexpr DiscardCase kDiscardCases[] = {
    {"untouchedCancelCloses", u"", false, Leave::cancelButton, false},
    {"typedAndDeletedEscapeCloses", u"", true, Leave::escape, false},
    {"trailingSpaceAsks", u" ", false, Leave::cancelButton, true},
    {"changedEscapeAsks", u"x", false, Leave::escape, true},
    {"changedCloseButtonAsks", u"x", false, Leave::closeWindow, true},
};

class Discard : public Editor, public testing::WithParamInterface<DiscardCase>
{
protected:
    void leave(Leave how)
    {
        switch (how) {
        case Leave::cancelButton:
            editorButton("mac.styles.cancel")->click();
            break;
        case Leave::escape:
            // Sent to the text field, where the cursor would be while typing, so the key has to
            // get from there to the sheet.
            QTest::keyClick(descriptionField(), Qt::Key_Escape);
            break;
        case Leave::closeWindow:
            editor()->close();
            break;
        }
        QCoreApplication::processEvents();
    }
};

TEST_P(Discard, AsksOnlyWhenSomethingChangedAndKeepEditingKeepsTheText)
{
    const DiscardCase &row = GetParam();
    pane();
    const QList<WritingMode> storedBefore = model->store()->modes();
    chooseOption(Kind::tone, 1, u"edit"_s);
    ASSERT_TRUE(editor());
    if (row.typeAndUndo) {
        QTest::keyClick(descriptionField(), Qt::Key_A);
        QTest::keyClick(descriptionField(), Qt::Key_Backspace);
    }
    // With an empty suffix the name is set to what it already was, which must not count as a
    // change.
    const QString typed = nameField()->text() + QString::fromUtf16(row.nameSuffix);
    nameField()->setText(typed);
    leave(row.leave);
    if (!row.asks) {
        EXPECT_FALSE(editor());
        EXPECT_EQ(model->store()->modes(), storedBefore);
        return;
    }
    ASSERT_TRUE(editor());
    QMessageBox *confirmation = editor()->confirmation();
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->text(), u"discard these changes?"_s);
    EXPECT_EQ(confirmation->informativeText(), u"what you wrote here won't be saved."_s);
    EXPECT_EQ(confirmation->buttonRole(
                  confirmation->findChild<QAbstractButton *>(u"mac.styles.discard"_s)),
              QMessageBox::DestructiveRole);

    confirmation->findChild<QAbstractButton *>(u"mac.styles.keepEditing"_s)->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor());
    EXPECT_EQ(nameField()->text(), typed);

    // Leaving again has to ask again: choosing to keep editing doesn't settle the question for
    // good, and discarding then leaves the stored tones as they were.
    leave(row.leave);
    ASSERT_TRUE(editor()->confirmation());
    editor()->confirmation()->findChild<QAbstractButton *>(u"mac.styles.discard"_s)->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor());
    EXPECT_EQ(model->store()->modes(), storedBefore);
}

INSTANTIATE_TEST_SUITE_P(StyleEditor, Discard, testing::ValuesIn(kDiscardCases),
                         [](const testing::TestParamInfo<DiscardCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

// A description keeps every character the user did not change: opened untouched it reports no
// change, and an edit at either end leaves the rest as it was stored.
class DescriptionExactText : public Editor, public testing::WithParamInterface<test::ExactText>
{
protected:
    void openEmail()
    {
        chooseOption(Kind::format, int(ids(Kind::format).indexOf(u"email"_s)), u"edit"_s);
        ASSERT_TRUE(editor());
    }
    void typeAt(Qt::Key end, Qt::Key key)
    {
        // Control with Home or End goes to the start or end of the whole text, not of the line,
        // which matters when a text has several lines.
        QTest::keyClick(descriptionField(), end, Qt::ControlModifier);
        QTest::keyClick(descriptionField(), key);
    }
    void save()
    {
        editorButton("mac.styles.save")->click();
        QCoreApplication::processEvents();
        ASSERT_FALSE(editor());
    }
    QString stored() const
    {
        // A shape without custom text reads as empty here, so this can't tell the two apart.
        return model->store()->shape(u"email"_s).customInstructions.value_or(QString());
    }
};

TEST_P(DescriptionExactText, IsKeptUntouchedAndAroundAnEditAtEitherEnd)
{
    const QString text = QString::fromUtf16(GetParam().text);
    OutputShape email = model->store()->shape(u"email"_s);
    // The text is put in through the store, not typed, so what the sheet opens with is the exact
    // sample.
    email.customInstructions = text;
    QList<OutputShape> shapes = model->store()->shapes();
    // saveShapes takes the whole list, so the other formats go back in unchanged beside the
    // altered email entry.
    for (OutputShape &shape : shapes)
        if (shape.id == email.id)
            shape = email;
    model->store()->saveShapes(shapes);
    // Makes sure the store itself kept the text, so that a difference later comes from the sheet.
    ASSERT_EQ(stored(), text);
    pane();

    openEmail();
    EXPECT_EQ(editor()->text(), text);
    EXPECT_FALSE(editor()->hasChanges());
    editorButton("mac.styles.cancel")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor()) << "an untouched description asked to discard";

    openEmail();
    // Saving without an edit must not rewrite the text, for instance by normalising its line ends
    // or spaces.
    save();
    EXPECT_EQ(stored(), text);

    openEmail();
    typeAt(Qt::Key_End, Qt::Key_Z);
    EXPECT_TRUE(editor()->hasChanges());
    save();
    EXPECT_EQ(stored(), text + u'z');

    openEmail();
    typeAt(Qt::Key_Home, Qt::Key_A);
    save();
    // The z from the round before is still stored, so both ends show: a text "b" would now be
    // "abz".
    EXPECT_EQ(stored(), u'a' + text + u'z');
}

INSTANTIATE_TEST_SUITE_P(StyleEditor, DescriptionExactText, testing::ValuesIn(test::kExactTexts),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
