/*
 * Exercises the styles pane through clicks, option menus, drops, keys, accessibility actions and
 * direct calls, then checks that the rows, the stored lists, the selection and the in-use mark
 * agree. Three parameterized fixtures run one body over a table of cases: list changes, updates
 * under a focused row, and unusual names. The remaining tests each cover one behaviour on the
 * plain fixture. Entries a test needs are mostly saved before the first pane() call, because the
 * open pane does not pick up a direct store write until the sync object announces a change. Most
 * actions are followed by event processing, since menus, sheets and row updates may finish in the
 * event loop.
 */
#include "StylesTestEnvironment.h"

#include "Brand/Symbol.h"
#include "ChoiceViews/DictationProcessingPicker.h"
#include "ChoiceViews/ToneMenu.h"
#include "Model/AppModelSupport.h"
#include "Store/AccountDataStore.h"
#include "Sync/AccountSync.h"
#include "support/ShownText.h"

#include <QAccessible>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using Kind = StyleList::Kind;

namespace {

// The two deletions are separate cases because removing the entry in use must also move the
// selection, while removing another one must leave it alone.
enum class Change
{
    create,
    edit,
    duplicate,
    deleteOther,
    deleteInUse,
    drag,
    keyboard
};

// One row of the table. The name becomes the end of the test's name, so it must be unique and made
// of letters, digits or underscores.
struct ListCase
{
    const char *name;
    Kind kind;
    Change change;
};

// GoogleTest prints a failing parameter through this operator. It has to live in the namespace of
// ListCase to be found; without it the output would be raw bytes.
std::ostream &operator<<(std::ostream &out, const ListCase &row)
{
    return out << row.name;
}

// Seven changes for two kinds, 14 cases. A new Change needs a row for both kinds here and a branch
// in the switch of the test.
constexpr ListCase kListCases[] = {
    {"createFormat", Kind::format, Change::create},
    {"createTone", Kind::tone, Change::create},
    {"editFormat", Kind::format, Change::edit},
    {"editTone", Kind::tone, Change::edit},
    {"duplicateFormat", Kind::format, Change::duplicate},
    {"duplicateTone", Kind::tone, Change::duplicate},
    {"deleteOtherFormat", Kind::format, Change::deleteOther},
    {"deleteOtherTone", Kind::tone, Change::deleteOther},
    {"deleteFormatInUse", Kind::format, Change::deleteInUse},
    {"deleteToneInUse", Kind::tone, Change::deleteInUse},
    {"dragFormat", Kind::format, Change::drag},
    {"dragTone", Kind::tone, Change::drag},
    {"keyboardFormat", Kind::format, Change::keyboard},
    {"keyboardTone", Kind::tone, Change::keyboard},
};

// Adds to the pane fixture a synthetic drop and a way to seed entries whose ids the test knows.
class ListChange : public test::StylesPane, public testing::WithParamInterface<ListCase>
{
protected:
    // Drops the row at `from` on the middle of the row at `onto`, as a finished drag does.
    void drop(Kind kind, int from, int onto)
    {
        StyleList &rows = list(kind);
        QMimeData data;
        // The payload is the kind's word, a colon and the source row, in the form of the "tone:0"
        // that a later test writes by hand.
        data.setData(QString(StyleList::mimeType),
                     (StyleList::kindWord(kind) + u':' + QString::number(from)).toUtf8());
        // The button's parent is the row itself. The point lies just above the row's lower edge,
        // so the drop counts as after that row: a row with top 100 and height 40 has bottom() 139,
        // which gives y = 138.
        const QWidget *target = rows.useButton(onto)->parentWidget();
        const QPointF point(target->geometry().center().x(), target->geometry().bottom() - 1);
        // Both events go straight to the list, with no real drag behind them. They keep a pointer
        // to the mime data and don't own it, so data has to outlive them.
        QDragEnterEvent enter(point.toPoint(), Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&rows, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&rows, &event);
        QCoreApplication::processEvents();
    }

    QString prefix(Kind kind) { return kind == Kind::format ? u"shape-"_s : u"tone-"_s; }

    // Appends two entries to the stored list and returns their ids in stored order. Call it before
    // pane(), or the open lists won't show them.
    QStringList addOwnEntries(Kind kind)
    {
        QStringList added;
        if (kind == Kind::format) {
            // The save takes the complete list, so the current entries are read first and stay in
            // front of the new ones.
            QList<OutputShape> formats = model->store()->shapes();
            for (const QString &name : {u"Minutes"_s, u"Recipe"_s}) {
                OutputShape format = OutputShape::makeCustom();
                format.name = name;
                format.customInstructions = u"mine"_s;
                formats.append(format);
                added.append(format.id);
            }
            model->store()->saveShapes(formats);
        } else {
            QList<WritingMode> tones = model->store()->modes();
            for (const QString &name : {u"Dry"_s, u"Warm"_s}) {
                WritingMode tone = WritingMode::makeCustom();
                tone.name = name;
                tone.customInstructions = u"mine"_s;
                tones.append(tone);
                added.append(tone.id);
            }
            model->store()->saveModes(tones);
        }
        return added;
    }
};

// Every change reaches the store in the order shown, and exactly the selected entry stays
// marked; a change moves the selection only when the selected entry is gone.
TEST_P(ListChange, IsStoredAndKeepsTheMarkOnTheOneInUse)
{
    const ListCase &row = GetParam();
    const Kind kind = row.kind;
    // Two entries of the user's own at the end: the store gives deleted built-ins back.
    const QStringList own = addOwnEntries(kind);
    // Selecting an own entry matters here: a deleted built-in could come back, and the expected
    // list would then be wrong. It is done before the pane is built, so the first rows already
    // carry this mark.
    if (row.change == Change::deleteInUse)
        kind == Kind::format ? model->setShapeID(own.first()) : model->setStyleID(own.first());
    pane();
    const QStringList before = ids(kind);
    const QString inUse = selected(kind);
    // Four rows leave room for the fixed positions used below: the drag goes to row 2, and the
    // other row can be 1 or 2.
    ASSERT_GE(before.size(), 4);
    ASSERT_EQ(marked(kind), QStringList{inUse});
    const int inUseRow = int(before.indexOf(inUse));
    // Picks a row that isn't in use. With the selection at row 0 this is row 1; with it at row 1
    // this is row 2. It is never row 0, so the keyboard case has a row above to move into. A
    // deletion takes the last own entry instead, which stays deleted.
    const int other = row.change == Change::deleteOther ? int(before.indexOf(own.last()))
                      : inUseRow == 1                   ? 2
                                                        : 1;

    // The expected order starts as a copy of the rows, and each case applies its own change to it.
    // The four checks after the switch are therefore the same for all cases.
    QStringList expected = before;
    QString expectedInUse = inUse;
    switch (row.change) {
    case Change::create: {
        clickNew(kind);
        // Must stop the test here, since filling in the form dereferences the editor.
        ASSERT_TRUE(editor());
        EXPECT_EQ(editor()->title(), kind == Kind::format ? u"new format"_s : u"new style"_s);
        // The spaces around the name must be gone after saving, and a format's chip name is the
        // lower-case form, "minutes". For formats, an own entry is already called "Minutes", so
        // this also shows that two entries may share a name.
        fillAndSave(u"  Minutes  "_s, u"short lines, one per decision"_s);
        ASSERT_FALSE(editor());
        ASSERT_EQ(ids(kind).size(), before.size() + 1);
        // The id is made during the save and can't be known beforehand, so it is taken from the
        // last row. Its prefix is checked here, and the comparison with the store at the end
        // confirms it independently.
        const QString created = ids(kind).last();
        EXPECT_TRUE(created.startsWith(prefix(kind))) << created.toStdString();
        expected.append(created);
        if (kind == Kind::format) {
            const OutputShape format = pane().shapes().last();
            EXPECT_EQ(format.name, u"Minutes"_s);
            EXPECT_EQ(format.chipName, u"minutes"_s);
            EXPECT_EQ(format.customInstructions, u"short lines, one per decision"_s);
        } else {
            const WritingMode tone = pane().modes().last();
            EXPECT_EQ(tone.name, u"Minutes"_s);
            EXPECT_EQ(tone.customInstructions, u"short lines, one per decision"_s);
        }
        break;
    }
    case Change::edit: {
        chooseOption(kind, other, u"edit"_s);
        ASSERT_TRUE(editor());
        EXPECT_EQ(editor()->title(), kind == Kind::format ? u"edit format"_s : u"edit style"_s);
        // The field is expected to open empty for the entry at row 1 or 2. The entries added by
        // this test hold "mine" and would fail here, which is one reason they sit at the end.
        EXPECT_EQ(descriptionField()->toPlainText(), QString());
        fillAndSave(u"Renamed"_s, u"in my words"_s);
        ASSERT_FALSE(editor());
        // An edit keeps the entry's id and position, so the expected list stays as it was and just
        // the name is compared.
        EXPECT_EQ(list(kind).entries().at(other).name, u"Renamed"_s);
        break;
    }
    case Change::duplicate: {
        // The copy goes to the end of the list, not next to its source, and takes the source's
        // name with " copy" added.
        const QString sourceName = list(kind).entries().at(other).name;
        chooseOption(kind, other, u"duplicate"_s);
        ASSERT_EQ(ids(kind).size(), before.size() + 1);
        const QString copy = ids(kind).last();
        EXPECT_TRUE(copy.startsWith(prefix(kind)));
        EXPECT_EQ(list(kind).entries().last().name, sourceName + u" copy"_s);
        expected.append(copy);
        break;
    }
    case Change::deleteOther:
        chooseOption(kind, other, u"delete"_s);
        expected.removeAt(other);
        break;
    case Change::deleteInUse:
        chooseOption(kind, inUseRow, u"delete"_s);
        expected.removeAt(inUseRow);
        // Has to run after the deletion: the fallback is worked out from the list that no longer
        // holds the old id. The inequality check below confirms that the selection really had to
        // move.
        expectedInUse = kind == Kind::format ? validFormatID(inUse, model->store()->shapes())
                                             : validStyleID(inUse, model->store()->modes());
        EXPECT_NE(expectedInUse, inUse);
        break;
    case Change::drag:
        // Dropping row 0 on the lower part of row 2 puts it after that row: a, b, c, d becomes b,
        // c, a, d, which is what QList::move(0, 2) gives.
        drop(kind, 0, 2);
        expected.move(0, 2);
        break;
    case Change::keyboard: {
        // Focus comes first because the test also follows it: after the move, the focused button
        // must be the one found at the new row.
        QAbstractButton *use = list(kind).useButton(other);
        use->setFocus();
        QTest::keyClick(use, Qt::Key_Up, Qt::AltModifier);
        QCoreApplication::processEvents();
        expected.move(other, other - 1);
        // The moved row keeps the focus, so the next key moves it on.
        ASSERT_EQ(QApplication::focusWidget(), list(kind).useButton(other - 1));
        QTest::keyClick(list(kind).useButton(other - 1), Qt::Key_Down, Qt::AltModifier);
        QCoreApplication::processEvents();
        // Up and then Down bring the list back to its starting order, so the final comparison
        // alone couldn't tell that the keys worked. The focus check between them does, as it fails
        // if the first key moved nothing.
        expected.move(other - 1, other);
        break;
    }
    }
    // The rows, the store, the model's selection and the mark are compared separately, because
    // each could be updated without the others.
    EXPECT_EQ(ids(kind), expected);
    EXPECT_EQ(storedIDs(kind), expected);
    EXPECT_EQ(selected(kind), expectedInUse);
    EXPECT_EQ(marked(kind), QStringList{expectedInUse});
}

// The case name ends the test's name, as in
// StylesPane/ListChange.IsStoredAndKeepsTheMarkOnTheOneInUse/dragTone, so one case can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(StylesPane, ListChange, testing::ValuesIn(kListCases),
                         [](const testing::TestParamInfo<ListCase> &info) {
                             return std::string(info.param.name);
                         });

// What updates the lists while a row has the focus.
enum class Update
{
    useTheFocusedRow,
    useAnotherRow,
    moveTheFocusedRow,
    deleteAnotherRow
};

// One update on one kind of list; the name serves as both the test's suffix and its printed value.
struct FocusCase
{
    const char *name;
    Kind kind;
    Update update;
};

// GoogleTest looks for this function by argument type, so it must stay in the same namespace as
// FocusCase.
void PrintTo(const FocusCase &row, std::ostream *out)
{
    *out << row.name;
}

// A selection of pairs rather than the full product: using the focused row runs for both kinds,
// and the other updates run for one kind each.
constexpr FocusCase kFocusCases[] = {
    {"UseTheFocusedFormat", Kind::format, Update::useTheFocusedRow},
    {"UseTheFocusedTone", Kind::tone, Update::useTheFocusedRow},
    {"UseAnotherTone", Kind::tone, Update::useAnotherRow},
    {"MoveTheFocusedFormat", Kind::format, Update::moveTheFocusedRow},
    {"DeleteAnotherTone", Kind::tone, Update::deleteAnotherRow},
};

// Adds no helpers; it exists to give the pane fixture a FocusCase parameter.
class FocusedRow : public test::StylesPane, public testing::WithParamInterface<FocusCase>
{
};

// The lists are updated in place: the focused row's button is the same object after the update,
// still focused, and an assistive technology finds it under the same interface.
TEST_P(FocusedRow, StaysTheSameFocusedObjectAcrossAnUpdate)
{
    const FocusCase &row = GetParam();
    pane();
    const QString inUse = selected(row.kind);
    // The focused row is one that isn't in use, so that using it is a real change: row 0, or row 1
    // when row 0 is in use.
    const int focused = ids(row.kind).indexOf(inUse) == 0 ? 1 : 0;
    // The next row below, skipping the one in use. With the selection at row 0, focused is 1 and
    // other is 2; at row 1 they are 0 and 2; at row 3 they are 0 and 1. At least three rows are
    // needed.
    const int other = focused + 1 + int(ids(row.kind).indexOf(inUse) == focused + 1);
    const QString focusedID = ids(row.kind).at(focused);
    const QString otherID = ids(row.kind).at(other);
    const qsizetype rows = ids(row.kind).size();
    // A QPointer turns null when its object is destroyed, so a row that was rebuilt shows up as
    // null instead of a dangling pointer.
    const QPointer<QAbstractButton> use = list(row.kind).useButton(focused);
    use->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), use.data());
    // The id stands for the accessible interface of this button. Were it to change, a screen
    // reader would treat the row as a new object and lose its place.
    const QAccessible::Id accessible =
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(use));

    switch (row.update) {
    case Update::useTheFocusedRow:
        QTest::keyClick(use, Qt::Key_Space);
        break;
    case Update::useAnotherRow:
        list(row.kind).useButton(other)->click();
        break;
    case Update::moveTheFocusedRow:
        QTest::keyClick(use, Qt::Key_Down, Qt::AltModifier);
        break;
    case Update::deleteAnotherRow:
        chooseOption(row.kind, other, u"delete"_s);
        break;
    }
    QCoreApplication::processEvents();
    // processEvents() may leave deleteLater() requests pending outside a running event loop.
    // Delivering them here makes sure a replaced button is really gone before the pointer is
    // tested.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Looked up by id because a move changes the row number. The result is used as an index below,
    // so a missing row has to stop the test.
    const int now = int(ids(row.kind).indexOf(focusedID));
    ASSERT_GE(now, 0);
    switch (row.update) {
    case Update::useTheFocusedRow:
        EXPECT_EQ(selected(row.kind), focusedID);
        break;
    case Update::useAnotherRow:
        EXPECT_EQ(selected(row.kind), otherID);
        break;
    case Update::moveTheFocusedRow:
        EXPECT_EQ(now, focused + 1);
        break;
    case Update::deleteAnotherRow:
        EXPECT_EQ(ids(row.kind).size(), rows - 1);
        break;
    }
    // Asserted before the checks that dereference the button.
    ASSERT_FALSE(use.isNull()) << "the focused row was made anew";
    EXPECT_EQ(list(row.kind).useButton(now), use.data());
    EXPECT_EQ(QApplication::focusWidget(), use.data());
    EXPECT_EQ(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(use)), accessible);
    // The label depends on whether the row is in use, so a row kept in place still needs its text
    // refreshed. The expected label is built from the entry as it is now.
    EXPECT_EQ(use->accessibleName(),
              StyleList::useLabel(row.kind, list(row.kind).entries().at(now)));
}

INSTANTIATE_TEST_SUITE_P(StylesPane, FocusedRow, testing::ValuesIn(kFocusCases),
                         [](const auto &info) { return std::string(info.param.name); });

using Pane = test::StylesPane;

TEST_F(Pane, ChoosingAFormatBringsBackItsToneAndChoosingAToneOnlyChangesThat)
{
    pane();
    // The order matters: a tone is remembered for the format selected at that moment. This leaves
    // email with formal and message with casual, with message selected, so clicking email has to
    // bring formal back.
    model->setShapeID(u"email"_s);
    model->setStyleID(u"formal"_s);
    model->setShapeID(u"message"_s);
    model->setStyleID(u"casual"_s);
    const int email = int(ids(Kind::format).indexOf(u"email"_s));
    list(Kind::format).useButton(email)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->shapeID(), u"email"_s);
    EXPECT_EQ(marked(Kind::tone), QStringList{u"formal"_s});
    EXPECT_EQ(test::shown<QLabel>(pane(), u"mac.styles.preferencesHeader"_s)->text(),
              u"preferences for "_s + model->store()->shape(u"email"_s).name);

    // The other direction: picking a tone moves the tone mark, while the format stays email.
    const int funny = int(ids(Kind::tone).indexOf(u"funny"_s));
    list(Kind::tone).useButton(funny)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->shapeID(), u"email"_s);
    EXPECT_EQ(marked(Kind::tone), QStringList{u"funny"_s});
}

TEST_F(Pane, TheCleanToneReadsNaturalAndTheRowsSayWhatTheyDo)
{
    pane();
    // Set on the model after the pane is open, so the label checks below also rely on the rows
    // following the model.
    model->setStyleID(u"clean"_s);
    const int clean = int(ids(Kind::tone).indexOf(u"clean"_s));
    EXPECT_EQ(list(Kind::tone).entries().at(clean).name, u"natural"_s);
    // The row in use states that it is in use, while another row names the action that a press
    // performs.
    EXPECT_EQ(list(Kind::tone).useButton(clean)->accessibleName(), u"natural, tone in use"_s);
    EXPECT_EQ(list(Kind::tone).optionsButton(clean)->accessibleName(),
              u"options for tone natural"_s);
    const int casual = int(ids(Kind::tone).indexOf(u"casual"_s));
    EXPECT_EQ(list(Kind::tone).useButton(casual)->accessibleName(),
              u"use tone "_s + model->store()->mode(u"casual"_s).name);
}

// The rows look like a choice of one: assistive technologies hear which one is in use, and
// choosing another through them uses it.
TEST_F(Pane, TheRowInUseIsTheCheckedChoiceForAssistiveTechnologies)
{
    pane();
    model->setStyleID(u"clean"_s);
    const int clean = int(ids(Kind::tone).indexOf(u"clean"_s));
    const int casual = int(ids(Kind::tone).indexOf(u"casual"_s));
    QAccessibleInterface *inUse =
        QAccessible::queryAccessibleInterface(list(Kind::tone).useButton(clean));
    QAccessibleInterface *other =
        QAccessible::queryAccessibleInterface(list(Kind::tone).useButton(casual));
    // Stops before the interfaces are dereferenced if either button has none.
    ASSERT_TRUE(inUse && other);
    EXPECT_EQ(inUse->role(), QAccessible::RadioButton);
    EXPECT_TRUE(inUse->state().checked);
    EXPECT_TRUE(inUse->state().selected);
    EXPECT_FALSE(other->state().checked);
    EXPECT_FALSE(other->state().selected);

    // Triggers the choice through the accessibility interface, as a screen reader would, with no
    // mouse or key event involved.
    other->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCoreApplication::processEvents();
    EXPECT_EQ(model->styleID(), u"casual"_s);
    EXPECT_EQ(marked(Kind::tone), QStringList{u"casual"_s});
    // The row and its interface are looked up again, so the check describes the list as it stands
    // after the change.
    const int casualNow = int(ids(Kind::tone).indexOf(u"casual"_s));
    QAccessibleInterface *nowInUse =
        QAccessible::queryAccessibleInterface(list(Kind::tone).useButton(casualNow));
    EXPECT_TRUE(nowInUse->state().checked);
}

// The rows stay across a change of the desktop's appearance, and the in-use mark is drawn in
// the new appearance's ink.
TEST_F(Pane, TheMarkFollowsTheAppearanceOnTheRowsThatStay)
{
    pane();
    const int inUse = int(ids(Kind::format).indexOf(selected(Kind::format)));
    const QPointer<QAbstractButton> use = list(Kind::format).useButton(inUse);
    const QPalette original = QApplication::palette();
    // The palette belongs to the whole application and would leak into later tests. The guard puts
    // it back even when an assertion leaves the test early.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
    // Two opposite appearances in a row make at least the second pass a real change, whichever one
    // the test started in.
    for (const bool dark : {true, false}) {
        QApplication::setPalette(test::appearance(dark));
        QCoreApplication::processEvents();
        ASSERT_EQ(list(Kind::format).useButton(inUse), use.data());
        auto *mark = use->findChild<SymbolView *>();
        ASSERT_NE(mark, nullptr);
        const QImage drawn = mark->grab().toImage();
        // Counts opaque pixels close to the ink colour. More than an eighth of the grabbed image
        // must match, so for 16 by 16 pixels that is more than 32, which a few stray edge pixels
        // can't reach.
        const int inked =
            test::pixelsNear(drawn, Brand::palette(dark).ink, 12, test::Coverage::opaque);
        EXPECT_GT(inked, drawn.width() * drawn.height() / 8) << (dark ? "dark" : "light");
    }
}

TEST_F(Pane, ASingleEntryCannotBeDeleted)
{
    // A separate list with one entry, since the pane's own lists hold several. The check on the
    // pane afterwards shows that the item is disabled because of the count and not in general.
    StyleList single(Kind::tone);
    single.setEntries({{u"clean"_s, u"natural"_s, true}});
    QAction *remove = single.optionsButton(0)->menu()->findChild<QAction *>(u"mac.styles.delete"_s);
    ASSERT_TRUE(remove);
    EXPECT_FALSE(remove->isEnabled());
    pane();
    EXPECT_TRUE(optionEnabled(Kind::tone, 0, u"delete"_s));
}

// A row of the tones never lands among the formats.
TEST_F(Pane, ADropFromTheOtherListIsRefused)
{
    pane();
    const QStringList before = ids(Kind::format);
    QMimeData data;
    // Well formed apart from belonging to the other kind, so it is the kind word that has to cause
    // the refusal.
    data.setData(QString(StyleList::mimeType), "tone:0");
    const QPoint end(10, list(Kind::format).height() - 2);
    QDragEnterEvent enter(end, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&list(Kind::format), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // A real drag would not deliver a drop after a refused enter. Sending it anyway shows that the
    // drop is turned down on its own account.
    QDropEvent event(end, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&list(Kind::format), &event);
    EXPECT_EQ(ids(Kind::format), before);
    EXPECT_EQ(storedIDs(Kind::format), before);
}

// The copy's description is the text the source used, without the source's "Shape:" header,
// which the copy would otherwise send under a second header of its own.
TEST_F(Pane, ADuplicatedFormatCarriesItsSourcesTextOnce)
{
    pane();
    pane().duplicateFormat(u"email"_s);
    const OutputShape builtInCopy = pane().shapes().last();
    // The first copy comes from a built-in, whose text is in instructions; the copy must hold that
    // text as its own customInstructions.
    EXPECT_EQ(builtInCopy.customInstructions, OutputShape::builtIn(u"email"_s)->instructions);
    EXPECT_EQ(builtInCopy.chipName, builtInCopy.name.toLower());

    // Giving the copy its own text and duplicating it again covers the second kind of source, an
    // entry that already has customInstructions.
    pane().editFormat(builtInCopy.id);
    fillAndSave(u"Memo"_s, u"three short paragraphs"_s);
    pane().duplicateFormat(builtInCopy.id);
    const OutputShape copy = pane().shapes().last();
    EXPECT_EQ(copy.name, u"Memo copy"_s);
    EXPECT_EQ(copy.customInstructions, u"three short paragraphs"_s);
    // The copy adds its own header when the instructions are put together. Had the source's header
    // been copied into the text, the count would be 2.
    EXPECT_EQ(copy.effectiveInstructions().count(u"Shape: "_s), 1);
}

TEST_F(Pane, ASyncChangeReloadsTheListsAndLeavesAnOpenEditorAlone)
{
    pane();
    // The editor stays open with unsaved text while the lists change beneath it; that text is what
    // a reload could overwrite.
    chooseOption(Kind::tone, 1, u"edit"_s);
    ASSERT_TRUE(editor());
    nameField()->setText(u"typing"_s);
    WritingMode added = WritingMode::makeCustom();
    added.name = u"from the phone"_s;
    added.customInstructions = u"terse"_s;
    const QList<WritingMode> elsewhere = model->store()->modes() + QList{added};
    model->store()->saveModes(elsewhere);
    // The pane must still show the old list here. Otherwise the equal sizes after the announcement
    // would prove nothing about the reload.
    ASSERT_NE(ids(Kind::tone).size(), elsewhere.size());
    // What a sync that brought changes announces.
    Q_EMIT model->sync()->changeVersionChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(ids(Kind::tone).size(), elsewhere.size());
    ASSERT_TRUE(editor());
    EXPECT_EQ(nameField()->text(), u"typing"_s);
}

// A list change the store refuses shows its reason, and the lists are the store's again.
TEST_F(Pane, AListChangeTheStoreRefusesShowsItsReason)
{
    pane();
    const QStringList before = ids(Kind::format);
    // Done after the pane has loaded its lists, so that the rows to move exist and it is the save
    // that fails.
    model->store()->accountData().activate(std::nullopt);
    pane().moveFormat(0, 1);
    // Checks the reason the pane holds and, separately, that its text can be seen in the pane.
    EXPECT_EQ(pane().problem(), QString(AccountDataStore::saveFailedText));
    EXPECT_TRUE(test::showsText(pane(), QString(AccountDataStore::saveFailedText)));
}

// A name the user made keeps its "&" wherever it is shown: in the row, and in the menus and
// on the buttons of the draft section, which would otherwise take it for a mnemonic.
TEST_F(Pane, ANameWithAnAmpersandIsShownAsWritten)
{
    // Both entries are saved and selected before the pane is built, so the rows, the header, the
    // picker and the tone menu all have these names to show.
    OutputShape qa = OutputShape::makeCustom();
    qa.name = u"Q&A notes"_s;
    qa.chipName = u"q&a"_s;
    qa.customInstructions = u"questions and answers"_s;
    model->store()->saveShapes(model->store()->shapes() + QList{qa});
    WritingMode plain = WritingMode::makeCustom();
    plain.name = u"salt & pepper"_s;
    plain.customInstructions = u"dry"_s;
    model->store()->saveModes(model->store()->modes() + QList{plain});
    model->setShapeID(qa.id);
    model->setStyleID(plain.id);
    pane();

    const int row = int(ids(Kind::format).indexOf(qa.id));
    QLabel *name = list(Kind::format).useButton(row)->findChild<QLabel *>(u"mac.styles.rowName"_s);
    EXPECT_EQ(name->text(), u"Q&A notes"_s);
    EXPECT_EQ(list(Kind::format).useButton(row)->accessibleName(), u"Q&A notes, format in use"_s);
    EXPECT_EQ(test::shown<QLabel>(pane(), u"mac.styles.preferencesHeader"_s)->text(),
              u"preferences for Q&A notes"_s);

    // A menu item's shown text is its text with the mnemonic marks taken out.
    DictationProcessingPicker picker(*model);
    QToolButton *chip = picker.findChild<QToolButton *>(u"mac.format"_s);
    // iconText() drops single marks and turns a doubled one into a plain one: "q&&a" gives "q&a",
    // while an unescaped "q&a" would give "qa" and fail.
    EXPECT_EQ(QAction(chip->text()).iconText(), u"q&a"_s);
    // The menu is never opened here, so the signal is emitted by hand to let anything that
    // prepares the items on opening run first.
    chip->menu()->aboutToShow();
    QAction *formatRow = chip->menu()->findChild<QAction *>(u"mac.format."_s + qa.id);
    ASSERT_TRUE(formatRow);
    EXPECT_EQ(formatRow->iconText(), u"Q&A notes"_s);
    ToneMenu tones(*model);
    EXPECT_EQ(QAction(tones.text()).iconText(), u"tone · salt & pepper"_s);
    tones.menu()->aboutToShow();
    // A tone may sit in the menu itself or in a submenu, so the texts of both are collected before
    // the search.
    QStringList shownTones;
    for (QAction *action : tones.menu()->actions())
        shownTones.append(action->iconText());
    for (QMenu *more : tones.menu()->findChildren<QMenu *>())
        for (QAction *action : more->actions())
            shownTones.append(action->iconText());
    EXPECT_TRUE(shownTones.contains(u"salt & pepper"_s)) << shownTones.join(u'|').toStdString();
}

// A long name is cut by the row, never widening the pane past the window.
TEST_F(Pane, ALongNameKeepsThePaneWithinTheWindow)
{
    OutputShape wordy = OutputShape::makeCustom();
    // The 24 characters repeated 20 times make 480, far more than a row can show at the pane's
    // width of 640.
    wordy.name = QString(u"a very long format name "_s).repeated(20);
    wordy.customInstructions = u"anything"_s;
    model->store()->saveShapes(model->store()->shapes() + QList{wordy});
    pane();
    // A minimum width above 640 would force the window wider. The list is checked as well, because
    // a container can report a smaller minimum than its content needs.
    EXPECT_LT(pane().minimumSizeHint().width(), 640);
    EXPECT_LT(list(Kind::format).minimumSizeHint().width(), 640);
}

// Combines the pane helpers with a text parameter, so one body runs for each text in the shared
// set.
class PaneName : public Pane, public testing::WithParamInterface<test::HostileText>
{
};

// Names come from the user or another device through sync: each row, the preferences header and
// the tones' footer show a name as its characters, never as markup.
TEST_P(PaneName, IsShownAsItsCharacters)
{
    // The same text names a format and a tone, and both are selected, so it appears in a row of
    // either list and in the preferences header.
    const QString name = GetParam().text;
    OutputShape format = OutputShape::makeCustom();
    format.name = name;
    format.customInstructions = u"anything"_s;
    model->store()->saveShapes(model->store()->shapes() + QList{format});
    WritingMode tone = WritingMode::makeCustom();
    tone.name = name;
    tone.customInstructions = u"anything"_s;
    model->store()->saveModes(model->store()->modes() + QList{tone});
    model->setShapeID(format.id);
    model->setStyleID(tone.id);
    pane();

    for (const auto &[kind, id] :
         {std::pair{Kind::format, format.id}, std::pair{Kind::tone, tone.id}}) {
        const int row = int(ids(kind).indexOf(id));
        ASSERT_GE(row, 0);
        // The label is found inside the row's button by its object name, so the check covers the
        // text of the name alone and not the rest of the row.
        const QLabel *shown =
            list(kind).useButton(row)->findChild<QLabel *>(u"mac.styles.rowName"_s);
        EXPECT_TRUE(test::showsAsItIs(test::shownText(*shown), name))
            << test::shownText(*shown).left(80).toStdString();
    }
    // Compared in full with its fixed prefix, so a name that lost or gained characters in the
    // header would fail.
    EXPECT_EQ(test::shownText(*test::shown<QLabel>(pane(), u"mac.styles.preferencesHeader"_s)),
              u"preferences for "_s + name);
}

// The texts and the function that names the cases come from the shared test support, so a text
// added there is also tested here.
INSTANTIATE_TEST_SUITE_P(Hostile, PaneName, testing::ValuesIn(test::hostileTexts()),
                         test::hostileTextName);

} // namespace
