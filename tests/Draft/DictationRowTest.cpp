/*
 * Checks the dictation row's button, rings, hints, help text and bring-in menu against a real
 * model with fake operations behind it. The fixture builds one row inside a section; a test then
 * moves the operation with step() or changes the model directly, and finds the widgets by object
 * name to read them back. The timing and geometry of the rings are checked as static functions of
 * time, so no test waits for an animation. The last test builds a ShortcutHint by itself, without
 * the row.
 */
#include "Draft/DictationRow.h"
#include "Brand/Brand.h"
#include "Draft/ListeningRing.h"
#include "Draft/ShortcutHint.h"

#include "DraftTestEnvironment.h"

#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

class DictationRowTest : public test::DraftTestEnvironment
{
protected:
    // The row on a section of its own, which carries the rings.
    DictationRow &row(bool reduceMotion = false)
    {
        // The first call builds the row and later calls return it, so reduceMotion counts only on
        // the first. A test that wants still rings must call row(true) before button() or
        // gestureHint(), which build the row too.
        if (!m_row) {
            m_section = std::make_unique<QWidget>();
            m_section->resize(760, 120);
            m_row = new DictationRow(*model, draftEnvironment(reduceMotion), m_section.get(),
                                     m_section.get());
            // This leaves 28 points to the left, 32 to the right, 20 above and 40 below the row,
            // more than the 12 points that the rings reach beyond the button.
            m_row->setGeometry(28, 20, 700, 60);
            m_section->show();
        }
        return *m_row;
    }
    QAbstractButton *button() { return find(row(), "mac.dictation"); }
    QString gestureHint()
    {
        // An absent hint gives null and shown() takes null as hidden, so an empty string means
        // that the user sees no hint.
        const auto *hint = find<QLabel>(row(), "mac.dictation.gestureHint");
        return shown(hint) ? hint->text() : QString();
    }

    // The section owns the row as its child, which is why m_row is a plain pointer. Both go before
    // the model and the shortcuts, because members of a derived fixture are destroyed before those
    // of its base.
    std::unique_ptr<QWidget> m_section;
    DictationRow *m_row = nullptr;
};

// One phase and what the row shows in it. The shortcut hint, the level and the bring-in button
// have no field here, as the test derives them from whether the phase is at rest.
struct ButtonCase
{
    const char *name;
    Operations::Phase phase;
    const char *title;
    bool enabled;
    bool ring;
    bool elapsed;
    bool hint;
};

class DictationButtonStates : public DictationRowTest,
                              public testing::WithParamInterface<ButtonCase>
{
};

TEST_P(DictationButtonStates, FollowTheCaptureState)
{
    const ButtonCase &state = GetParam();
    // Builds the row before the first step, so the checks cover a row that follows a change and
    // not one created in the final state.
    row();
    // A dictation finishes after it listened; an operation that never listened shows as busy.
    if (state.phase == Operations::Phase::processing)
        step(Operations::Phase::listening);
    step(state.phase);
    // The titles are narrow strings and "finishing…" holds a character outside ASCII, so they are
    // decoded as UTF-8 before the comparison.
    EXPECT_EQ(button()->text(), QString::fromUtf8(state.title));
    EXPECT_EQ(button()->isEnabled(), state.enabled);
    EXPECT_EQ(shown(row().ring()), state.ring);
    // Motion is not reduced here, so a visible ring must move, and a hidden one must have stopped
    // its animation.
    EXPECT_EQ(row().ring()->animating(), state.ring);
    EXPECT_EQ(shown(find<QWidget>(row(), "mac.dictation.elapsed")), state.elapsed);
    EXPECT_EQ(shown(find<QLabel>(row(), "mac.dictation.gestureHint")), state.hint);
    const bool idle = state.phase == Operations::Phase::atRest;
    EXPECT_EQ(shown(find<QWidget>(row(), "mac.dictation.shortcutHint")), idle);
    // The level takes the place of the shortcut hint: in each phase tried, one of the two shows
    // and the other is hidden.
    EXPECT_EQ(shown(find<QWidget>(row(), "mac.dictation.level")), !idle);
    EXPECT_EQ(find<QToolButton>(row(), "mac.bringIn")->isEnabled(), idle);
}

using Step = Operations::Phase;
const ButtonCase kButtons[] = {
    {"idle", Step::atRest, "start dictation", true, false, false, false},
    {"preparing", Step::preparing, "cancel setup", true, false, false, false},
    {"recording", Step::listening, "stop dictation", true, true, true, true},
    {"finishing", Step::processing, "finishing…", false, false, false, false},
};

INSTANTIATE_TEST_SUITE_P(States, DictationButtonStates, testing::ValuesIn(kButtons),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DictationRowTest, TheButtonTogglesDictation)
{
    row();
    button()->click();
    EXPECT_EQ(operations.listened.size(), 1);
}

TEST_F(DictationRowTest, TheRingsStandStillUnderReducedMotion)
{
    row(true);
    step(Step::listening);
    EXPECT_TRUE(shown(row().ring()));
    EXPECT_FALSE(row().ring()->animating());
    // Under reduced motion both rings stay at phase 0.5 whatever the time, so they rest halfway
    // through their growth.
    for (const double t : {0.0, 0.3, 1.1})
        for (const int ring : {0, 1})
            EXPECT_DOUBLE_EQ(ListeningRing::phase(ring, t, true), 0.5);
    // Phase 0.5 moves each edge out by 6, half of the full 12: the origin becomes 0 - 6 = -6 and
    // the size 100 + 12 = 112 by 40 + 12 = 52. The opacity is halved too, from 0.55 at phase 0 to
    // 0.275.
    const QRectF button(0, 0, 100, 40);
    EXPECT_EQ(ListeningRing::ringRect(button, 0.5), QRectF(-6, -6, 112, 52));
    EXPECT_DOUBLE_EQ(ListeningRing::opacity(0.5), 0.275);
}

TEST_F(DictationRowTest, TheRingsGrowHalfACycleApart)
{
    // Ring 1 starts half a cycle ahead of ring 0. Ring 0 is halfway at 0.625 and back at its start
    // at 1.25.
    EXPECT_DOUBLE_EQ(ListeningRing::phase(0, 0.0, false), 0.0);
    EXPECT_DOUBLE_EQ(ListeningRing::phase(1, 0.0, false), 0.5);
    EXPECT_NEAR(ListeningRing::phase(0, 1.25, false), 0.0, 1e-9);
    EXPECT_NEAR(ListeningRing::phase(0, 0.625, false), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(ListeningRing::opacity(0), 0.55);
    // Behind the button, reaching 12 points beyond it.
    row();
    step(Step::listening);
    // The button's own position is relative to its parent, so it is mapped into the section, where
    // the ring is placed.
    const QRect around(button()->mapTo(m_section.get(), QPoint()), button()->size());
    EXPECT_TRUE(row().ring()->geometry().contains(around.adjusted(-12, -12, 12, 12)));
    // The ring's area takes in the button and its surroundings, so it must let mouse events
    // through to the widgets there.
    EXPECT_TRUE(row().ring()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(DictationRowTest, TheGestureHintNamesTheKeyToFinish)
{
    row();
    const QString dictate = shortcuts->label(Shortcuts::Action::dictate);
    step(Step::listening);
    EXPECT_EQ(gestureHint(), u"double-tap "_s + dictate + u" to stop"_s);
    model->setDictationHeld(true);
    EXPECT_EQ(gestureHint(), u"release "_s + dictate + u" to finish"_s);
    // The shortcut named in the hint depends on the kind of the running operation. Setting the
    // fake's field tells nobody, so the step is repeated to make the row read it. The key still
    // counts as held, hence "release".
    pillOperations.currentKind = OperationKind::command;
    step(Step::listening);
    EXPECT_EQ(gestureHint(),
              u"release "_s + shortcuts->label(Shortcuts::Action::command) + u" to finish"_s);
}

TEST_F(DictationRowTest, TheHelpNamesTheRouteTheNextDictationTakes)
{
    row();
    const QString dictate = shortcuts->label(Shortcuts::Action::dictate);
    EXPECT_EQ(row().buttonHelp(), u"click to start or stop. press and hold "_s + dictate +
                                      u" to talk, or double-tap it to start or stop hands-free. "
                                      "local cleanup · no AI rewrite wait. Speech: on this "
                                      "computer · no network wait"_s);
    model->setProcessingMode(DictationProcessingMode::ai);
    model->setCloudSpeech(true);
    // The opening about clicks and keys is compared above, so only the route at the end is
    // compared here.
    EXPECT_TRUE(row().buttonHelp().endsWith(
        u"AI rewrite · adds network wait. Speech: OpenAI · audio uploaded · network wait"_s));
}

TEST_F(DictationRowTest, TheBringInMenuImportsOrAsksForAScreenshot)
{
    auto *bringIn = find<QToolButton>(row(), "mac.bringIn");
    QMenu *menu = bringIn->menu();
    // Emitting the signal runs what opening the menu would run, without a popup that has to be
    // closed again.
    Q_EMIT menu->aboutToShow();
    QStringList titles;
    for (const QAction *action : menu->actions())
        titles.append(action->text());
    EXPECT_EQ(titles, (QStringList{u"the text i selected in the last app"_s, u"what i copied"_s,
                                   u"a screenshot to reply to…"_s}));

    model->setPreviousApp(RunningApplication{7, u"org.example.ab"_s, u"A&B"_s});
    Q_EMIT menu->aboutToShow();
    // A single ampersand in a menu text marks a mnemonic, so the name A&B has to be doubled to
    // A&&B to be shown as it is.
    EXPECT_EQ(menu->actions().first()->text(), u"the text i selected in A&&B"_s);

    clipboard.copy(FakePasteboard::text(u"copied words"_s));
    // Position 1 is the copied text and position 2 the screenshot, as in the titles above. The
    // actions are fetched again for each use, so no pointer from an earlier state of the menu is
    // kept.
    menu->actions()[1]->trigger();
    EXPECT_EQ(model->draft(), u"copied words"_s);
    menu->actions()[2]->trigger();
    EXPECT_TRUE(model->showingScreenshot());
}

// A new dictation shortcut shows in the same hint, which an assistive technology keeps reading.
TEST_F(DictationRowTest, ANewShortcutShowsInTheSameHint)
{
    // A QPointer turns null when its widget is deleted, which tells an updated hint from one that
    // was replaced.
    QPointer<QWidget> hint = find<QWidget>(row(), "mac.dictation.shortcutHint");
    ASSERT_TRUE(shown(hint));
    Shortcuts::Bindings bindings = shortcuts->bindings();
    bindings[Shortcuts::Action::dictate] = bindings.at(Shortcuts::Action::transform);
    shortcuts->setBindings(bindings);
    settle();
    ASSERT_TRUE(hint);
    EXPECT_EQ(find<QWidget>(row(), "mac.dictation.shortcutHint"), hint.data());
    const QString spoken = shortcuts->spokenKeyCaps(Shortcuts::Action::dictate);
    EXPECT_TRUE(hint->accessibleName().contains(spoken)) << spoken.toStdString();
    // Every cap of the shortcut in the long form, its name in the short one.
    EXPECT_EQ(hint->findChildren<Keycap *>().size(),
              shortcuts->keyCaps(Shortcuts::Action::dictate).size() + 1);
}

TEST_F(DictationRowTest, ANarrowRowFallsBackToTheShortHint)
{
    // Inside a row, as the section shows it.
    QWidget row;
    auto *hint = new ShortcutHint(shortcuts->keyCaps(Shortcuts::Action::dictate),
                                  shortcuts->label(Shortcuts::Action::dictate),
                                  shortcuts->spokenKeyCaps(Shortcuts::Action::dictate), &row);
    row.resize(800, 80);
    row.show();
    const int height = hint->sizeHint().height();
    hint->setGeometry(0, 0, hint->sizeHint().width(), height);
    EXPECT_TRUE(hint->showsLongForm());
    hint->setGeometry(0, 0, 40, height);
    EXPECT_FALSE(hint->showsLongForm());
    // The size hint is read while the short form shows. It must still ask for the long form's
    // width, or a layout would never give the hint enough room to return to it.
    hint->setGeometry(0, 0, hint->sizeHint().width(), height);
    EXPECT_TRUE(hint->showsLongForm());
    EXPECT_EQ(hint->accessibleName(), u"press and hold "_s +
                                          shortcuts->spokenKeyCaps(Shortcuts::Action::dictate) +
                                          u" to talk. double-tap the same shortcut to start or "
                                          "stop hands-free."_s);
}

} // namespace
