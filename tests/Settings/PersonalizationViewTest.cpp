/*
 * Exercises the page on which words and snippets are added, edited, searched and deleted, from its
 * form down to the lists in the model and the store. The fixture makes the model at once but the
 * page only on first use, so a test can put entries in place before. Input goes through fields and
 * buttons or straight to the page's methods; results are read from the page, the model and the
 * store, because a refused save must keep the form and write nothing. Tables cover the limits on
 * length and count, and some tests measure focus, layout and colours on the rendered page.
 */
#include "Settings/PersonalizationView.h"

#include "Model/AppModelKeys.h"
#include "SettingsTestEnvironment.h"
#include "support/ExactTexts.h"

#include "Brand/ClampedText.h"
#include "Shared/SharedStore.h"
#include "Store/AccountDataStore.h"
#include "WritingChoices/WritingPersonalization.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using talmora::test::buttonTitled;
using talmora::test::shown;
using talmora::test::showsText;
using Action = PersonalizationView::FormAction;
using Confirmation = PersonalizationView::Confirmation;

namespace {

// Needs no TearDown(): m_page is a member of this class and the model belongs to the base, so the
// page is destroyed before the model it refers to.
class WordsPage : public testing::Test, protected test::ModelTestEnvironment
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(environmentReady());
        makeModel();
    }

    // Builds the page on the first call and returns the same one afterwards. Tests that reset
    // m_page get a new one on the next call. The helpers below go through here, so even looking up
    // a field builds the page.
    PersonalizationView &page()
    {
        if (!m_page) {
            m_page = std::make_unique<PersonalizationView>(*model);
            m_page->resize(640, 560);
            m_page->show();
            // Focus and key events are reliable only in an active window, and many tests ask which
            // field has the focus. The check is not fatal because ASSERT needs a function that
            // returns void.
            m_page->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(m_page.get()));
        }
        return *m_page;
    }

    // Writes to the store and hands the model what the store gives back, so both hold the same
    // list. Used while the page is up, it acts like a change made elsewhere that the model has
    // reloaded. Callers spell out the list type so that the right overload is chosen.
    void store(const QList<DictionaryEntry> &entries)
    {
        model->store()->setDictionaryEntries(entries);
        model->setEntries(model->store()->dictionaryEntries());
    }
    void store(const QList<TextSnippet> &snippets)
    {
        model->store()->setSnippets(snippets);
        model->setSnippets(model->store()->snippets());
    }

    QLineEdit *field(const char *name)
    {
        return page().findChild<QLineEdit *>(QLatin1StringView(name));
    }
    QPlainTextEdit *editor() { return page().findChild<QPlainTextEdit *>(u"mac.snippets.text"_s); }
    QAbstractButton *button(const QString &name) { return shown<QAbstractButton>(page(), name); }

    // Sets both fields, so leaving out the alias also clears one typed earlier.
    void typeWord(const QString &word, const QString &alias = QString())
    {
        field("mac.words.word")->setText(word);
        field("mac.words.alias")->setText(alias);
    }
    void typeSnippet(const QString &cue, const QString &text)
    {
        field("mac.snippets.cue")->setText(cue);
        editor()->setPlainText(text);
    }
    // Leaves for the snippets page with an empty form.
    void showSnippets() { page().perform({Action::Kind::changeKind, 1, {}}); }

    // Gives each entry as word and spoken form with a bar between, in list order, so one
    // comparison covers content and order. A word without a spoken form ends in the bar, as in
    // "Talmora|".
    QStringList words() const
    {
        QStringList found;
        for (const DictionaryEntry &entry : model->entries())
            found.append(entry.word + u'|' + entry.spokenAs);
        return found;
    }

    // Each call draws a new random id, so two calls with the same word are two different entries.
    // Keep the result where the id has to stay the same.
    static DictionaryEntry entry(const QString &word, const QString &alias = QString())
    {
        return {QUuid::createUuid(), word, alias};
    }

    std::unique_ptr<PersonalizationView> m_page;
};

TEST_F(WordsPage, WithoutWordsShowsItsEmptyStateAndTheLimits)
{
    PersonalizationView &view = page();
    auto *list = view.findChild<QStackedWidget *>();
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->currentIndex(), 0) << "the empty state is shown";
    EXPECT_TRUE(showsText(view, u"0 of 200 words · up to 120 characters each"_s));
    EXPECT_TRUE(showsText(view, u"names and words talmora keeps getting wrong. add how it sounds "
                                u"if that is different."_s));
    EXPECT_EQ(button(u"mac.personalization.save"_s)->text(), u"add"_s);
    EXPECT_FALSE(button(u"mac.personalization.save"_s)->isEnabled());
    // With nothing typed and no row being edited there is nothing to cancel.
    EXPECT_FALSE(button(u"mac.personalization.cancel"_s)->isEnabled());

    // The two kinds have their own counts and limits: 200 words, 100 snippets.
    showSnippets();
    EXPECT_TRUE(
        showsText(view, u"0 of 100 snippets · cue up to 80, text up to 10,000 characters"_s));
}

TEST_F(WordsPage, AddsEditsAndDeletesAWord)
{
    PersonalizationView &view = page();
    typeWord(u"Kelvanor"_s, u"kel van or"_s);
    button(u"mac.personalization.save"_s)->click();
    ASSERT_EQ(words(), QStringList{u"Kelvanor|kel van or"_s});
    // The save has to reach both the model and the store, not just the list on display.
    EXPECT_EQ(model->store()->dictionaryEntries(), model->entries());
    EXPECT_TRUE(view.word().isEmpty()) << "a saved form is emptied";
    EXPECT_TRUE(showsText(view, u"1 of 200 words · up to 120 characters each"_s));
    // A second word is needed to see the move: in a list of one, the edited entry would be first
    // and last at once. The first entry is stored again with the id it has.
    store(QList<DictionaryEntry>{model->entries().first(), entry(u"Talmora"_s)});

    // An edited word keeps its id and moves to the end.
    const QUuid id = model->entries().first().id;
    button(u"mac.word.edit.Kelvanor"_s)->click();
    EXPECT_EQ(view.editingID(), id);
    EXPECT_EQ(view.word(), u"Kelvanor"_s);
    EXPECT_EQ(view.focusedField(), PersonalizationView::Field::word);
    EXPECT_EQ(button(u"mac.personalization.save"_s)->text(), u"save changes"_s);
    EXPECT_FALSE(button(u"mac.personalization.save"_s)->isEnabled()) << "nothing changed yet";
    EXPECT_TRUE(button(u"mac.personalization.cancel"_s)->isEnabled());
    EXPECT_EQ(button(u"mac.personalization.cancel"_s)->text(), u"cancel edit"_s);
    // Only the spoken form changes, which is enough to open the save button.
    field("mac.words.alias")->setText(u"kelly"_s);
    button(u"mac.personalization.save"_s)->click();
    // Kelvanor was in front of Talmora and is now behind it.
    EXPECT_EQ(words(), QStringList({u"Talmora|"_s, u"Kelvanor|kelly"_s}));
    EXPECT_EQ(model->entries().last().id, id);
    EXPECT_FALSE(view.editingID());

    // A row's buttons carry the word in their object name, so the name to look for changes with
    // the word.
    button(u"mac.word.delete.Talmora"_s)->click();
    ASSERT_TRUE(view.confirmation());
    EXPECT_EQ(view.dialog()->text(), u"delete “Talmora”?"_s);
    EXPECT_EQ(view.dialog()->informativeText(), u"deletion cannot be undone."_s);
    view.dialog()->findChild<QPushButton *>(u"mac.words.confirmDelete"_s)->click();
    EXPECT_EQ(words(), QStringList{u"Kelvanor|kelly"_s});
    EXPECT_FALSE(view.confirmation());
}

TEST_F(WordsPage, SearchNarrowsTheRowsButNotTheCount)
{
    store(QList<DictionaryEntry>{entry(u"Kelvanor"_s, u"kel van or"_s), entry(u"Talmora"_s),
                                 entry(u"Ada"_s, u"ay da"_s)});
    PersonalizationView &view = page();
    // Upper case on purpose: VAN has to match the "van" in Kelvanor, so the search ignores case.
    view.setSearch(u"VAN"_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(button(u"mac.word.edit.Kelvanor"_s));
    EXPECT_FALSE(button(u"mac.word.edit.Talmora"_s));
    // Only the spoken form "ay da" contains these letters; the word Ada does not.
    view.setSearch(u"ay"_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(button(u"mac.word.edit.Ada"_s)) << "the spoken form is searched too";
    EXPECT_FALSE(button(u"mac.word.edit.Kelvanor"_s));
    // The count still covers all three stored words although one row is left.
    EXPECT_TRUE(showsText(view, u"3 of 200 words · up to 120 characters each"_s));
    view.setSearch(QString());
    QCoreApplication::processEvents();
    EXPECT_TRUE(button(u"mac.word.edit.Talmora"_s));
}

// What changes the list while a row's button has the focus.
enum class ListUpdate
{
    wordAddedElsewhere,
    otherWordDeleted,
    // The entry keeps its id and gets a new word, so a page that matched rows by word would build
    // a new one.
    itsWordRenamedElsewhere,
    searchStillMatchesIt
};

struct FocusedRowCase
{
    const char *name;
    ListUpdate update;
};

void PrintTo(const FocusedRowCase &row, std::ostream *out)
{
    *out << row.name;
}

constexpr FocusedRowCase kFocusedRowCases[] = {
    {"AWordAddedElsewhere", ListUpdate::wordAddedElsewhere},
    {"AnotherWordDeleted", ListUpdate::otherWordDeleted},
    {"ItsWordRenamedElsewhere", ListUpdate::itsWordRenamedElsewhere},
    {"ASearchThatStillMatchesIt", ListUpdate::searchStillMatchesIt},
};

class FocusedWordRow : public WordsPage, public testing::WithParamInterface<FocusedRowCase>
{
};

// The rows are updated in place: the focused button is the same object after the update, still
// focused, and an assistive technology finds it under the same interface.
TEST_P(FocusedWordRow, StaysTheSameFocusedObjectAcrossAnUpdate)
{
    // Both entries are kept in variables because the updates below have to store them again under
    // the same ids; a second call to entry() would make them new words.
    const DictionaryEntry kelvanor = entry(u"Kelvanor"_s, u"kel van or"_s);
    const DictionaryEntry talmora = entry(u"Talmora"_s);
    store(QList<DictionaryEntry>{kelvanor, talmora});
    PersonalizationView &view = page();
    // Turns null when the button is destroyed, which is how the test notices a row that was
    // rebuilt.
    const QPointer<QAbstractButton> edit = button(u"mac.word.edit.Kelvanor"_s);
    ASSERT_TRUE(edit);
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    // The id stands for the accessible interface. If it is the same afterwards, a screen reader
    // still holds a valid object.
    const QAccessible::Id accessible =
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(edit));

    QString shownWord = u"Kelvanor"_s;
    switch (GetParam().update) {
    case ListUpdate::wordAddedElsewhere:
        // The new word goes in front, so the focused row moves from first to second place and must
        // still not be rebuilt.
        store(QList<DictionaryEntry>{entry(u"Ada"_s), kelvanor, talmora});
        break;
    case ListUpdate::otherWordDeleted:
        store(QList<DictionaryEntry>{kelvanor});
        break;
    case ListUpdate::itsWordRenamedElsewhere:
        shownWord = u"Kelvanora"_s;
        store(QList<DictionaryEntry>{{kelvanor.id, shownWord, kelvanor.spokenAs}, talmora});
        break;
    case ListUpdate::searchStillMatchesIt:
        view.setSearch(u"van"_s);
        EXPECT_FALSE(button(u"mac.word.edit.Talmora"_s));
        break;
    }
    QCoreApplication::processEvents();
    // processEvents() does not carry out a deleteLater() issued at this loop level. Without this
    // line a discarded row would still be alive and the null check below would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_FALSE(edit.isNull()) << "the focused row was made anew";
    // The lookup uses the word as it is now, so after the rename the same button has to be found
    // under "mac.word.edit.Kelvanora".
    EXPECT_EQ(button(u"mac.word.edit."_s + shownWord), edit.data());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(edit)), accessible);
    EXPECT_TRUE(showsText(view, shownWord));
}

INSTANTIATE_TEST_SUITE_P(WordsPage, FocusedWordRow, testing::ValuesIn(kFocusedRowCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Holds QStrings, not literals, because some rows are computed, such as 120 times the same letter.
struct WordCase
{
    const char *name;
    QString word;
    QString alias;
    // None: saved; else the problem shown.
    std::optional<QLatin1StringView> problem;
    // The stored pair when saved.
    QString stored;
};

void PrintTo(const WordCase &row, std::ostream *out)
{
    *out << row.name;
}

class WordInput : public WordsPage, public testing::WithParamInterface<WordCase>
{
};

// Each refused word keeps the form as typed and writes nothing.
TEST_P(WordInput, IsSavedOrRefusedWithItsReason)
{
    // One stored word gives the duplicate rows something to collide with, and it makes the list
    // after a successful save exactly two long.
    store(QList<DictionaryEntry>{entry(u"Kelvanor"_s, u"kel van or"_s)});
    const QList<DictionaryEntry> before = model->entries();
    PersonalizationView &view = page();
    typeWord(GetParam().word, GetParam().alias);
    // Called directly, since the button is disabled for an empty form and a click would never
    // reach the check.
    view.save();
    if (GetParam().problem) {
        EXPECT_EQ(view.problem(), QString(*GetParam().problem));
        EXPECT_TRUE(showsText(view, QString(*GetParam().problem)));
        // Compared with the raw input: a refusal must not even trim what the user typed.
        EXPECT_EQ(view.word(), GetParam().word);
        EXPECT_EQ(view.alias(), GetParam().alias);
        EXPECT_EQ(model->store()->dictionaryEntries(), before);
    } else {
        EXPECT_FALSE(view.problem());
        ASSERT_EQ(model->entries().size(), 2);
        // A new word is added at the end, behind the one stored above.
        EXPECT_EQ(words().last(), GetParam().stored);
    }
}

// These two and emoji() stand above the table because objects at namespace scope in one file are
// initialised in order, and the table copies the values.
const QLatin1StringView kTooLong = PersonalizationView::tooLongText;
const QLatin1StringView kRefused = PersonalizationView::wordRefusedText;

// This emoji lies outside the basic plane and takes two UTF-16 units, so 61 of them have a size()
// of 122 although a reader counts 61 characters.
QString emoji(int count)
{
    QString text;
    for (int index = 0; index < count; ++index)
        text += u"😀"_s;
    return text;
}

// Length is measured as typed, before trimming: two spaces and 119 letters make 121 and are too
// long, though 119 would fit. 120 letters pass and 121 do not. 61 emoji are refused too, but with
// the general reason and not as too long. A duplicate is the same word with the same spoken form,
// ignoring case; the same word with another spoken form is accepted. A spoken form of spaces
// counts as none, while one of punctuation alone is refused.
const WordCase kWords[] = {
    {"plain", u"Talmora"_s, QString(), std::nullopt, u"Talmora|"_s},
    {"trimmed", u"  Talmora  "_s, u" tal more "_s, std::nullopt, u"Talmora|tal more"_s},
    {"sameWordOtherSpokenForm", u"Kelvanor"_s, u"kelvin"_s, std::nullopt, u"Kelvanor|kelvin"_s},
    {"spacesForASpokenForm", u"Talmora"_s, u"   "_s, std::nullopt, u"Talmora|"_s},
    {"exactly120", QString(120, u'a'), QString(), std::nullopt, QString(120, u'a') + u'|'},
    {"empty", QString(), QString(), kRefused, {}},
    {"spacesOnly", u"   "_s, QString(), kRefused, {}},
    {"121Characters", QString(121, u'a'), QString(), kTooLong, {}},
    {"119AfterTwoSpaces", u"  "_s + QString(119, u'a'), QString(), kTooLong, {}},
    {"spokenFormTooLong", u"Talmora"_s, QString(121, u'b'), kTooLong, {}},
    {"61Emoji", emoji(61), QString(), kRefused, {}},
    {"duplicate", u"Kelvanor"_s, u"kel van or"_s, kRefused, {}},
    {"duplicateInOtherCase", u"kelvanor"_s, u"Kel Van Or"_s, kRefused, {}},
    {"punctuationSpokenForm", u"Talmora"_s, u"?!"_s, kRefused, {}},
};

INSTANTIATE_TEST_SUITE_P(WordsPage, WordInput, testing::ValuesIn(kWords),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WordsPage, AFullListRefusesANewWordButTakesAnEdit)
{
    QList<DictionaryEntry> full;
    // The words differ by their index, so none of them is a duplicate. The check below ties the
    // constant to the 200 that the page displays.
    for (int index = 0; index < WritingPersonalization::maxEntries; ++index)
        full.append(entry(u"word"_s + QString::number(index)));
    store(full);
    ASSERT_EQ(model->entries().size(), 200);
    PersonalizationView &view = page();
    typeWord(u"Talmora"_s);
    view.save();
    EXPECT_EQ(view.problem(), QString(kRefused));

    // perform() opens the first entry without asking about the refused word still in the form.
    // Saving then replaces an entry, so the total stays at 200, and the edited one moves to the
    // end.
    view.perform({Action::Kind::editWord, 0, model->entries().first().id});
    field("mac.words.word")->setText(u"Talmora"_s);
    view.save();
    EXPECT_FALSE(view.problem());
    EXPECT_EQ(model->entries().size(), 200);
    EXPECT_EQ(model->entries().last().word, u"Talmora"_s);
}

// The list written is the store's at the moment of the save: a word another process added
// after the page read its list survives this page's save and delete.
TEST_F(WordsPage, AWordAddedElsewhereSurvivesASaveAndADeleteHere)
{
    store(QList<DictionaryEntry>{entry(u"Kelvanor"_s)});
    PersonalizationView &view = page();
    // A second store object on the same suite plays the other process. It writes behind the
    // model's back.
    const std::shared_ptr<SharedStore> other = SharedStore::create(QString(localSuite));
    other->setDictionaryEntries(other->dictionaryEntries() + QList{entry(u"Elsewhere"_s)});
    ASSERT_EQ(model->entries().size(), 1) << "the model has not reloaded";

    typeWord(u"Talmora"_s);
    view.save();
    // The save appended to the store's two words, not to the single word the model knew. Writing
    // the model's list would have lost Elsewhere. The model now has the full list.
    EXPECT_EQ(words(), QStringList({u"Kelvanor|"_s, u"Elsewhere|"_s, u"Talmora|"_s}));

    other->setDictionaryEntries(other->dictionaryEntries() + QList{entry(u"Later"_s)});
    // The model does not know of Later yet, so the deletion too has to start from the store's list
    // and take out only Kelvanor.
    view.deleteEntry(model->entries().first());
    EXPECT_EQ(words(), QStringList({u"Elsewhere|"_s, u"Talmora|"_s, u"Later|"_s}));
}

// A refused store write used to clear the form as if the word were saved.
TEST_F(WordsPage, AStoreThatRefusesKeepsTheFormAndShowsItsReason)
{
    PersonalizationView &view = page();
    // With no active account the store refuses to write, so each save from here on ends with its
    // failure text.
    model->store()->accountData().activate(std::nullopt);
    typeWord(u"Talmora"_s, u"tal more"_s);
    view.save();
    EXPECT_EQ(view.problem(), QString(AccountDataStore::saveFailedText));
    EXPECT_TRUE(showsText(view, QString(AccountDataStore::saveFailedText)));
    EXPECT_EQ(view.word(), u"Talmora"_s);
    EXPECT_EQ(view.alias(), u"tal more"_s);

    // perform() switches at once and drops the unsaved word without a question, unlike a click on
    // the switch.
    showSnippets();
    typeSnippet(u"my address"_s, u"1 Main Street"_s);
    view.save();
    EXPECT_EQ(view.problem(), QString(AccountDataStore::saveFailedText));
    EXPECT_EQ(view.cue(), u"my address"_s);
    EXPECT_EQ(view.text(), u"1 Main Street"_s);
}

TEST_F(WordsPage, ChangingKindWithTextAsksAndKeepEditingKeepsIt)
{
    PersonalizationView &view = page();
    field("mac.words.word")->setText(u"Talm"_s);
    button(u"mac.personalization.kind.snippets"_s)->click();
    ASSERT_TRUE(view.confirmation());
    EXPECT_EQ(view.confirmation()->kind, Confirmation::Kind::discard);
    EXPECT_EQ(view.dialog()->text(), u"discard these changes?"_s);
    // The switch must wait for the answer. A checkable button changes its state when clicked, so
    // the page has to keep or put back the check on the words side meanwhile.
    EXPECT_EQ(view.kind(), 0);
    EXPECT_TRUE(button(u"mac.personalization.kind.words"_s)->isChecked());

    buttonTitled(*view.dialog(), u"keep editing"_s)->click();
    EXPECT_FALSE(view.confirmation());
    EXPECT_EQ(view.kind(), 0);
    EXPECT_EQ(view.word(), u"Talm"_s);

    button(u"mac.personalization.kind.snippets"_s)->click();
    // Discarding also carries out what was asked for first: the page changes to snippets with an
    // empty form and the focus in the cue.
    view.dialog()->findChild<QPushButton *>(u"mac.words.discard"_s)->click();
    EXPECT_EQ(view.kind(), 1);
    EXPECT_TRUE(view.word().isEmpty());
    EXPECT_EQ(view.focusedField(), PersonalizationView::Field::cue);
}

TEST_F(WordsPage, EditingTheRowBeingEditedDoesNothingAndDeletingItWarnsOfTheChanges)
{
    store(QList<DictionaryEntry>{entry(u"Kelvanor"_s)});
    PersonalizationView &view = page();
    // A copy, so that the id is at hand whatever happens to the model's list.
    const DictionaryEntry kept = model->entries().first();
    view.request({Action::Kind::editWord, 0, kept.id});
    field("mac.words.word")->setText(u"Kelvanor!"_s);
    // Opening the same row again must neither ask nor reload the entry, or the typed exclamation
    // mark would be lost.
    view.request({Action::Kind::editWord, 0, kept.id});
    EXPECT_FALSE(view.confirmation());
    EXPECT_EQ(view.word(), u"Kelvanor!"_s);

    button(u"mac.word.delete.Kelvanor"_s)->click();
    ASSERT_TRUE(view.dialog());
    EXPECT_EQ(view.dialog()->informativeText(),
              u"this also discards your unsaved changes. deletion cannot be undone."_s);
    // The deleted entry was the one in the form, so the edit ends with it and the form is emptied;
    // otherwise a later save would refer to an entry that is gone.
    view.dialog()->findChild<QPushButton *>(u"mac.words.confirmDelete"_s)->click();
    EXPECT_TRUE(model->entries().isEmpty());
    EXPECT_FALSE(view.editingID());
    EXPECT_TRUE(view.word().isEmpty());
}

TEST_F(WordsPage, ReturnMovesToTheSecondFieldAndSavesNothing)
{
    PersonalizationView &view = page();
    field("mac.words.word")->setFocus();
    typeWord(u"Talmora"_s);
    // The form could be saved at this point, so the empty list below shows that Return only moves
    // on and does not submit.
    QTest::keyClick(field("mac.words.word"), Qt::Key_Return);
    EXPECT_EQ(view.focusedField(), PersonalizationView::Field::alias);
    EXPECT_TRUE(model->entries().isEmpty());

    showSnippets();
    field("mac.snippets.cue")->setText(u"home"_s);
    QTest::keyClick(field("mac.snippets.cue"), Qt::Key_Return);
    EXPECT_EQ(view.focusedField(), PersonalizationView::Field::text);
    EXPECT_TRUE(model->snippets().isEmpty());
}

TEST_F(WordsPage, WhileADictationRecordsNothingResponds)
{
    PersonalizationView &view = page();
    // Calls the model's notification directly, without a real dictation. The whole page is
    // disabled while listening and opens again at rest.
    model->operationStateChanged(Operations::Phase::listening);
    EXPECT_FALSE(view.isEnabled());
    model->operationStateChanged(Operations::Phase::atRest);
    EXPECT_TRUE(view.isEnabled());
}

TEST_F(WordsPage, AddsEditsAndDeletesASnippet)
{
    PersonalizationView &view = page();
    showSnippets();
    typeSnippet(u"my   address"_s, u"  1 Main Street\nSpringfield  "_s);
    button(u"mac.personalization.save"_s)->click();
    ASSERT_EQ(model->snippets().size(), 1);
    // Runs of spaces inside a cue shrink to one, so "my   address" is stored as "my address". The
    // text keeps its outer spaces and its line break.
    EXPECT_EQ(model->snippets().first().cue, u"my address"_s);
    EXPECT_EQ(model->snippets().first().text, u"  1 Main Street\nSpringfield  "_s);

    // The row is named after the cue as stored, not as typed.
    button(u"mac.snippet.edit.my address"_s)->click();
    EXPECT_EQ(view.focusedField(), PersonalizationView::Field::cue);
    editor()->setPlainText(u"2 Side Street"_s);
    button(u"mac.personalization.save"_s)->click();
    EXPECT_EQ(model->snippets().first().text, u"2 Side Street"_s);

    button(u"mac.snippet.delete.my address"_s)->click();
    EXPECT_EQ(view.dialog()->text(), u"delete “my address”?"_s);
    view.dialog()->findChild<QPushButton *>(u"mac.snippets.confirmDelete"_s)->click();
    EXPECT_TRUE(model->snippets().isEmpty());
}

// Has no field for the outcome because each row is refused with the same text.
struct SnippetCase
{
    const char *name;
    QString cue;
    QString text;
};

void PrintTo(const SnippetCase &row, std::ostream *out)
{
    *out << row.name;
}

class SnippetInput : public WordsPage, public testing::WithParamInterface<SnippetCase>
{
};

TEST_P(SnippetInput, IsRefusedWithTheFormKept)
{
    // The stored cue is what the first row collides with, and the final count of one shows that
    // nothing was added or replaced.
    store(QList<TextSnippet>{{QUuid::createUuid(), u"my address"_s, u"1 Main Street"_s}});
    PersonalizationView &view = page();
    showSnippets();
    typeSnippet(GetParam().cue, GetParam().text);
    view.save();
    EXPECT_EQ(view.problem(), QString(PersonalizationView::snippetRefusedText));
    EXPECT_EQ(view.cue(), GetParam().cue);
    EXPECT_EQ(view.text(), GetParam().text);
    EXPECT_EQ(model->store()->snippets().size(), 1);
}

// Cues are compared without regard to case. 10,001 characters of text and 81 of cue are each one
// over the limit; a text or cue of only blanks counts as empty. Unlike words, snippets have no
// separate message for length.
const SnippetCase kSnippets[] = {
    {"sameCueInOtherCase", u"My Address"_s, u"elsewhere"_s},
    {"spacesForText", u"home"_s, u"   \n "_s},
    {"textOf10001", u"home"_s, QString(10'001, u'x')},
    {"cueOf81", QString(81, u'c'), u"text"_s},
    {"emptyCue", u"   "_s, u"text"_s},
};

INSTANTIATE_TEST_SUITE_P(WordsPage, SnippetInput, testing::ValuesIn(kSnippets),
                         [](const auto &info) { return std::string(info.param.name); });

// A word near the length limit used to widen every row, add a horizontal scroll bar and push the
// rows' buttons out of view.
TEST_F(WordsPage, ALongWordWrapsOrEndsInAnEllipsisAndKeepsEveryRowsButtonsInView)
{
    // 45, 34 and 23 letters make 102, near the limit of 120 but allowed, and without a space at
    // which the line could break.
    const QString longWord = u"Pneumonoultramicroscopicsilicovolcanoconiosis"_s +
                             u"Supercalifragilisticexpialidocious"_s + QString(23, u'x');
    ASSERT_EQ(longWord.size(), 102);
    store(QList<DictionaryEntry>{entry(u"Talmora"_s), entry(longWord, u"long one"_s),
                                 entry(u"Kelvanor"_s, u"kel van or"_s)});
    // The page's room in the settings window, which has one size.
    PersonalizationView &view = page();
    QCoreApplication::processEvents();
    auto *scroll = view.findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    // A maximum of 0 means the content is no wider than the view, so there is nothing to scroll
    // sideways.
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    const QRect inView = scroll->viewport()->rect();
    for (const DictionaryEntry &word : model->entries()) {
        for (const QString &name :
             {u"mac.word.edit."_s + word.word, u"mac.word.delete."_s + word.word}) {
            QWidget *button = view.findChild<QWidget *>(name);
            ASSERT_TRUE(button) << name.toStdString();
            // The button's position is translated into the viewport's coordinates, so that
            // contains() compares two rectangles of the same system. A button pushed past the
            // right edge fails here.
            const QRect where(button->mapTo(scroll->viewport(), QPoint()), button->size());
            EXPECT_TRUE(inView.contains(where)) << name.toStdString();
        }
    }
    ClampedText *title = nullptr;
    // The accessible name holds the full word even where the drawn text is cut, so it identifies
    // the label.
    for (ClampedText *label : view.findChildren<ClampedText *>())
        if (label->accessibleName() == longWord)
            title = label;
    ASSERT_TRUE(title);
    const QStringList titleLines = title->lines(title->contentsRect().width());
    ASSERT_FALSE(titleLines.isEmpty());
    // Either outcome is fine: the word is cut with an ellipsis, or its lines put together give the
    // whole word. What must not happen is a cut without a sign.
    EXPECT_TRUE(titleLines.last().endsWith(u"…"_s) || titleLines.join(QString()) == longWord)
        << titleLines.join(u'|').toStdString();
    for (const QString &line : titleLines)
        EXPECT_LE(title->fontMetrics().horizontalAdvance(line), title->contentsRect().width());
}

TEST_F(WordsPage, ASnippetTextLongerThanTwoLinesEndsInAnEllipsis)
{
    const QString text = u"Thanks for your note. I will get back to you by the end of the week "
                         u"with the figures and the plan we discussed, and a date for the next "
                         u"review of the budget with the whole team.\nBest, Ada"_s;
    // Two ways to be too long: the first text wraps over more than two lines, the second has three
    // short lines of its own.
    store(QList<TextSnippet>{{QUuid::createUuid(), u"sign off"_s, text},
                             {QUuid::createUuid(), u"lines"_s, u"one\ntwo\nthree"_s}});
    PersonalizationView &view = page();
    showSnippets();
    QCoreApplication::processEvents();
    for (const QString &full : {text, u"one\ntwo\nthree"_s}) {
        ClampedText *detail = nullptr;
        // isVisibleTo() leaves out labels that are hidden within the page, so only the label of a
        // displayed row is measured.
        for (ClampedText *label : view.findChildren<ClampedText *>())
            if (label->accessibleName() == full && label->isVisibleTo(&view))
                detail = label;
        ASSERT_TRUE(detail) << full.toStdString();
        const QStringList lines = detail->lines(detail->contentsRect().width());
        ASSERT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
        EXPECT_TRUE(lines.last().endsWith(u"…"_s)) << lines.join(u'|').toStdString();
        // The label has to be tall enough for its two lines, or the second would be cut off at the
        // bottom.
        EXPECT_LE(detail->heightForWidth(detail->width()), detail->height());
    }
}

// In dark the style's checked button was a shade of the window's colour: no side looked chosen.
TEST_F(WordsPage, TheWordsOrSnippetsSwitchShowsItsSelectedSideInBothAppearances)
{
    // The palette belongs to the whole application and would carry over into later tests, so it is
    // put back at the end.
    const QPalette original = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(test::appearance(dark));
        // Drops the page made under the other palette; page() then builds a new one under the
        // current one.
        m_page.reset();
        PersonalizationView &view = page();
        for (const int kind : {0, 1}) {
            view.perform({Action::Kind::changeKind, kind, {}});
            auto *words = view.findChild<QAbstractButton *>(u"mac.personalization.kind.words"_s);
            auto *snippets =
                view.findChild<QAbstractButton *>(u"mac.personalization.kind.snippets"_s);
            ASSERT_TRUE(words && snippets);
            QAbstractButton *selected = kind == 0 ? words : snippets;
            QAbstractButton *other = kind == 0 ? snippets : words;
            EXPECT_TRUE(selected->isChecked());
            // A point inside each side, clear of its title.
            const auto fill = [](QAbstractButton *side) {
                // Takes the colour 5 pixels from the left edge at half height, from a rendering of
                // the button itself.
                return side->grab().toImage().pixelColor(QPoint(5, side->height() / 2));
            };
            // Lightness runs from 0 to 255, so a difference above 100 is plain to see whichever
            // side is the brighter one, and the same test fits light and dark.
            const int contrast = std::abs(fill(selected).lightness() - fill(other).lightness());
            EXPECT_GT(contrast, 100) << (dark ? "dark" : "light") << ", kind " << kind;
        }
    }
    QApplication::setPalette(original);
}

// A snippet keeps every character the user did not change: opened untouched it is neither
// changed nor rewritten, and an edit at either end leaves the rest as it was stored.
class SnippetExactText : public WordsPage, public testing::WithParamInterface<test::ExactText>
{
protected:
    // Opens the one stored snippet through its row button. The check on the cue confirms that the
    // form is filled; if it fails, only this helper returns.
    void openSnippet()
    {
        button(u"mac.snippet.edit.home"_s)->click();
        ASSERT_EQ(page().cue(), u"home"_s);
    }
    // With Control, End and Home go to the end and start of the whole text and not of the current
    // line, which matters for texts with several lines. The letter arrives in lower case because
    // no Shift is pressed.
    void typeAt(Qt::Key end, Qt::Key key)
    {
        QTest::keyClick(editor(), end, Qt::ControlModifier);
        QTest::keyClick(editor(), key);
    }
    // value(0) gives an empty snippet when the list is empty, so a lost snippet shows up as a
    // failed comparison and not as a crash.
    QString stored() const { return model->store()->snippets().value(0).text; }
};

TEST_P(SnippetExactText, IsKeptUntouchedAndAroundAnEditAtEitherEnd)
{
    const QString text = QString::fromUtf16(GetParam().text);
    store(QList<TextSnippet>{{QUuid::createUuid(), u"home"_s, text}});
    PersonalizationView &view = page();
    showSnippets();

    openSnippet();
    EXPECT_EQ(view.text(), text);
    // Putting the text into the editor and reading it back must not count as a change, even if the
    // editor treats some characters in its own way.
    EXPECT_FALSE(view.hasUnsavedChanges());
    // Cancelling an untouched edit asks nothing.
    button(u"mac.personalization.cancel"_s)->click();
    EXPECT_FALSE(view.confirmation());
    EXPECT_FALSE(view.dialog());

    openSnippet();
    button(u"mac.personalization.save"_s)->click();
    // Whether or not the button takes the click with nothing changed, the stored text has to come
    // out as it went in.
    EXPECT_EQ(stored(), text);

    openSnippet();
    typeAt(Qt::Key_End, Qt::Key_Z);
    EXPECT_TRUE(view.hasUnsavedChanges());
    button(u"mac.personalization.save"_s)->click();
    // The added letter is the sole difference; the rest must not have been replaced by the
    // editor's version of it.
    EXPECT_EQ(stored(), text + u'z');

    openSnippet();
    typeAt(Qt::Key_Home, Qt::Key_A);
    button(u"mac.personalization.save"_s)->click();
    // Builds on the edit before: a stored "x" has become "xz" and is now "axz".
    EXPECT_EQ(stored(), u'a' + text + u'z');
}

INSTANTIATE_TEST_SUITE_P(WordsPage, SnippetExactText, testing::ValuesIn(test::kExactTexts),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WordsPage, TheHundredAndFirstSnippetIsRefused)
{
    QList<TextSnippet> full;
    // Each cue has its own number, since equal cues would be refused as duplicates before the
    // limit is reached.
    for (int index = 0; index < WritingPersonalization::maxSnippets; ++index)
        full.append({QUuid::createUuid(), u"cue "_s + QString::number(index), u"text"_s});
    store(full);
    PersonalizationView &view = page();
    showSnippets();
    // The cue and text are acceptable by themselves, so the refusal can come only from the full
    // list.
    typeSnippet(u"one more"_s, u"text"_s);
    view.save();
    EXPECT_EQ(view.problem(), QString(PersonalizationView::snippetRefusedText));
}

} // namespace
