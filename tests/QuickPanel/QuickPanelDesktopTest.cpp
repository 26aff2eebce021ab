#include "QuickTestEnvironment.h"

#include "linux/X11HotKeys.h"
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/LogCapture.h"
#include "support/WindowPictures.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>
#include <QVariantAnimation>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

#include <X11/keysym.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

// The quick panel as the X server shows it, over a white window so that the dark card stands
// out; the operation is the fixture's fake.
class QuickPanelOnDesktop : public QuickFixture
{
protected:
    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager);
        backdrop.setPalette(QPalette(Qt::white));
        backdrop.setAutoFillBackground(true);
        backdrop.setGeometry(0, 0, 1280, 1024);
        backdrop.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
    }

    // The width of the dark card across a row, from its first dark pixel to its last, as the
    // screen shows it.
    static int cardWidthOnScreen(const QImage &picture, int row)
    {
        int first = -1;
        int last = -1;
        for (int x = 0; x < picture.width(); ++x) {
            if (qGray(picture.pixel(x, row)) >= 60)
                continue;
            if (first < 0)
                first = x;
            last = x;
        }
        return first < 0 ? 0 : last - first + 1;
    }

    // The light pixels (the content's text) inside the card, as the screen shows it.
    static int lightPixels(const QImage &picture, const QRect &card)
    {
        int light = 0;
        for (int y = card.top(); y <= card.bottom(); ++y)
            for (int x = card.left(); x <= card.right(); ++x)
                light += qGray(picture.pixel(x, y)) > 180;
        return light;
    }

    // Holds the view's animation of that name at a point of its run.
    static QVariantAnimation *holdAt(const QWidget &view, const QString &name, int milliseconds)
    {
        auto *motion = view.findChild<QVariantAnimation *>(name);
        if (motion) {
            motion->pause();
            motion->setCurrentTime(milliseconds);
        }
        return motion;
    }

    QImage panelOnScreen() const
    {
        QTest::qWait(250);
        return screenImage().copy(quick->panel()->geometry());
    }

    static void save(const QImage &picture, const QString &name)
    {
        test::keepPicture(picture, u"quick-panel"_s, u"desktop-"_s + name);
    }

    QWidget backdrop;
};

// The card fades in as it opens: at the start of its show nothing of its content is on
// screen, once shown the content is.
TEST_F(QuickPanelOnDesktop, TheCardFadesInOnScreen)
{
    makeQuick();
    openOn(u"we should meet on thursday"_s, {400, 700});
    QuickTransformView &view = *quick->panel()->view();
    QVariantAnimation *motion = holdAt(view, u"mac.quick.presence"_s, 0);
    ASSERT_TRUE(motion);
    // Clear of the rounded corners, where the white window below shows.
    const QRect card = view.cardRect().toRect().adjusted(16, 16, -16, -16);
    const QImage start = panelOnScreen();
    save(start, u"open-start"_s);
    EXPECT_EQ(lightPixels(start, card), 0);

    motion->resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.presence() >= 1; }, 3000));
    const QImage shown = panelOnScreen();
    save(shown, u"open-shown"_s);
    EXPECT_GT(lightPixels(shown, card), 200);
}

// From choosing to the preview the card grows from 272 to 340 on screen, not at once: the
// window's shape follows the card drawn. The motion is held at fixed points and the screen is
// grabbed at each.
TEST_F(QuickPanelOnDesktop, TheCardGrowsToThePreviewOnScreen)
{
    makeQuick();
    openOn(u"we should meet on thursday"_s, {400, 700});
    QuickTransformView &view = *quick->panel()->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.presence() >= 1 && view.content(); }, 5000));
    quick->run(1);
    finish(u"We should meet on Thursday after the review, and bring the notes."_s);
    QVariantAnimation *motion = holdAt(view, u"mac.quick.stageChange"_s, 0);
    ASSERT_TRUE(motion);
    // A row through both the last stage's card and the new one, below their rounded corners.
    const int row = int(std::max(view.drawnCardRect().top(), view.cardRect().top())) + 24;
    const QImage start = panelOnScreen();
    save(start, u"stage-change-start"_s);
    EXPECT_NEAR(cardWidthOnScreen(start, row), 272, 3);
    holdAt(view, u"mac.quick.stageChange"_s, 60);
    const QImage middle = panelOnScreen();
    save(middle, u"stage-change-60ms"_s);
    const int growing = cardWidthOnScreen(middle, row);
    EXPECT_GT(growing, 280);
    EXPECT_LT(growing, 335);

    motion->resume();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return motion->state() == QAbstractAnimation::Stopped; }, 3000));
    const QImage settled = panelOnScreen();
    save(settled, u"stage-change-settled"_s);
    EXPECT_NEAR(cardWidthOnScreen(settled, row), 340, 3);
}

// The keys of every stage are claimed from the desktop, none refused; keypad Enter, pressed as
// a person presses it, runs the highlighted row instead of reaching the application below.
TEST_F(QuickPanelOnDesktop, EveryStagesKeysAreClaimedAndKeypadEnterRunsTheRow)
{
    const LogCapture log;
    X11HotKeys desktopKeys;
    const auto released = qScopeGuard([this] {
        quick.reset();
        shortcuts.reset();
    });
    makeQuick(true, false, &desktopKeys);
    openOn(u"we should meet on thursday"_s, {400, 700});
    ASSERT_EQ(quick->stage(), QuickTransformController::Stage::choosing);
    for (const auto stage :
         {QuickTransformController::Stage::choosing, QuickTransformController::Stage::preview,
          QuickTransformController::Stage::problem}) {
        shortcuts->claim(quick->keyCodes(stage));
        EXPECT_EQ(log.texts("com.kelvanor.talmora.shortcuts"_L1), QStringList())
            << "stage " << int(stage);
    }
    shortcuts->claim(quick->keyCodes(QuickTransformController::Stage::choosing));
    const int row = quick->highlighted();

    ASSERT_TRUE(sendKey(XK_KP_Enter, true));
    QTest::qWait(150);
    ASSERT_TRUE(sendKey(XK_KP_Enter, false));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return quick->stage() == QuickTransformController::Stage::working; }, 5000));
    EXPECT_EQ(quick->workingLabel(), u"turning into "_s + quick->formats()[row].name);
}

} // namespace
} // namespace talmora::test
