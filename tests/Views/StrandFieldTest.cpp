/*
 * Checks the strand drawing in layers: the seeds that shape the strands, the motion that turns
 * clock readings into frames, and the field that paints a frame. Seeds and motion are tested on
 * plain numbers with made-up times, so no real time has to pass. The field is painted into images
 * whose pixels are compared with the paper colour. Accessibility and the font registration are
 * covered as well.
 */
#include "Views/StrandField.h"
#include "Views/TalmoraType.h"
#include "support/WindowPictures.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

TEST(StrandSeeds, TheFixedSeedGivesTheSameStrandsEverywhere)
{
    const std::vector<StrandSeed> seeds = makeSeeds(3, StrandField::seed);
    ASSERT_EQ(seeds.size(), 3u);
    // Pins the generator to a known result, 0.55 + 0.3732 = 0.9232, so a change in how the seed is
    // turned into values shows up here even when two runs still agree with each other.
    EXPECT_NEAR(seeds[0].fx1, 0.55 + 1.5 * 0.2488, 0.001);
    EXPECT_EQ(makeSeeds(3, StrandField::seed), seeds);
    EXPECT_NE(seeds[0], seeds[1]);
    EXPECT_TRUE(makeSeeds(0, StrandField::seed).empty());
    // Both ranges are half-open: the lower bound may occur, the upper may not.
    for (const StrandSeed &seed : makeSeeds(50, StrandField::seed)) {
        EXPECT_GE(seed.mix, 0.55);
        EXPECT_LT(seed.mix, 0.8);
        EXPECT_GE(seed.speed, -0.035);
        EXPECT_LT(seed.speed, 0.035);
    }
}

TEST(StrandMotion, TheFirstFrameStartsAtTheProgressUnseen)
{
    StrandMotion motion;
    const StrandFrame first = motion.advance(10.0, 0.4, 2.0);
    EXPECT_EQ(first.time, 0);
    EXPECT_EQ(first.intro, 0);
    EXPECT_EQ(first.progress, 0.4);
    EXPECT_EQ(first.level, 1.0);
    EXPECT_EQ(first.wave, 1.2);
}

// Critically damped: from 0 to 1 without overshoot, settling exactly in about 1.8 s at 60 fps.
TEST(StrandMotion, ProgressSpringsWithoutOvershootAndSettles)
{
    StrandMotion motion;
    // Sets the starting point at 0. Without this call the first frame would begin at the target of
    // 1 and there would be no spring to watch.
    motion.advance(0, 0, 0);
    double now = 0;
    double previous = 0;
    int frames = 0;
    // Comparing with exactly 1.0 works only if the motion snaps to its target at the end; the cap
    // of 1000 frames ends the loop if it does not.
    while (motion.shown != 1.0 && frames < 1000) {
        now += 1.0 / 60;
        const StrandFrame frame = motion.advance(now, 1, 0);
        EXPECT_LE(frame.progress, 1.0);
        EXPECT_GE(frame.progress, previous);
        previous = frame.progress;
        ++frames;
    }
    EXPECT_EQ(motion.shown, 1.0);
    EXPECT_EQ(motion.velocity, 0.0);
    // The tolerance allows settling times from 1.4 to 2.2 s, about 84 to 132 frames.
    EXPECT_NEAR(frames / 60.0, 1.8, 0.4);
}

TEST(StrandMotion, ALongPauseAdvancesByAtMostAFrame)
{
    StrandMotion motion;
    motion.advance(0, 0, 0);
    // After a gap of 30 s churn stands at just 0.05, while intro has already reached 1.0: the
    // limit on the step holds back churn but not intro.
    const StrandFrame frame = motion.advance(30, 0, 0);
    EXPECT_NEAR(frame.churn, 0.05, 1e-12);
    EXPECT_EQ(frame.intro, 1.0);
}

// Draws the field unwinding (scripts/pictures keeps the pictures to look at).
TEST(StrandField, DrawsTheKnotUnwindingIntoLines)
{
    for (const double progress : {0.0, 0.5, 1.0}) {
        StrandField field(progress, 0, QColor(0x05, 0x05, 0x05), {0.84, 0.86}, 0.22, 24, 0.06, 0.94,
                          true);
        QImage image(480, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0xF4, 0xF3, 0xEE));
        QPainter painter(&image);
        field.paintFrame(painter, image.size(), field.nextFrame());
        painter.end();
        // Strands were drawn: the picture is not the plain paper.
        bool marked = false;
        // Looks at every second pixel in both directions and stops at the first one that differs
        // from the paper.
        for (int y = 0; y < image.height() && !marked; y += 2)
            for (int x = 0; x < image.width() && !marked; x += 2)
                marked = image.pixelColor(x, y) != QColor(0xF4, 0xF3, 0xEE);
        EXPECT_TRUE(marked) << progress;
        // The three pictures are named strands-0, strands-50 and strands-100.
        test::keepPicture(image, u"views"_s, u"strands-"_s + QString::number(int(progress * 100)));
    }
}

// Assistive technology passes over the drawing: an invisible graphic without a name.
TEST(StrandField, IsDecorationToAssistiveTechnology)
{
    StrandField field(0.5, 0, QColor(0x05, 0x05, 0x05), {0.84, 0.86}, 0.22, 24, 0.06, 0.94, true);
    QAccessibleInterface *drawing = QAccessible::queryAccessibleInterface(&field);
    // Fatal, because the pointer is dereferenced on the next lines.
    ASSERT_TRUE(drawing);
    EXPECT_TRUE(drawing->state().invisible);
    EXPECT_TRUE(drawing->text(QAccessible::Name).isEmpty());
}

// The thin strands take the painter's hairline path at one device pixel and are stroked when
// they are wider on the device: both pictures carry the strands.
TEST(StrandField, DrawsOnDenseScreensToo)
{
    for (const int ratio : {1, 2, 3}) {
        StrandField field(1.0, 0, QColor(0x05, 0x05, 0x05), {0.84, 0.86}, 0.22, 24, 0.06, 0.94,
                          true);
        QImage image(QSize(240, 150) * ratio, QImage::Format_ARGB32_Premultiplied);
        // Must be set before the painter opens on the image, so that drawing in 240 by 150 logical
        // units fills all device pixels, 720 by 450 at ratio 3.
        image.setDevicePixelRatio(ratio);
        image.fill(QColor(0xF4, 0xF3, 0xEE));
        QPainter painter(&image);
        field.paintFrame(painter, QSizeF(240, 150), field.nextFrame());
        painter.end();
        int marked = 0;
        // Reads device pixels, so the loop covers the full scaled height. A line several pixels
        // thick counts more than once, which is why 24 is a lower limit.
        for (int y = 0; y < image.height(); ++y)
            marked += image.pixelColor(image.width() / 2, y) != QColor(0xF4, 0xF3, 0xEE);
        // Each of the 24 ruled lines crosses the middle column.
        EXPECT_GE(marked, 24) << ratio;
    }
}

TEST(TalmoraType, TheShippedFaceRegistersOnceAndSetsItalic)
{
    EXPECT_TRUE(TalmoraType::registerFonts());
    // A second registration must report success too, so callers need not track whether it was
    // done.
    EXPECT_TRUE(TalmoraType::registerFonts());
    const QFont font = TalmoraType::font(20);
    EXPECT_TRUE(font.italic());
    EXPECT_EQ(font.pixelSize(), 20);
    // QFontInfo reports the face actually matched, so a fallback font would show its own family
    // name here.
    EXPECT_EQ(QFontInfo(font).family(), u"Instrument Serif");
}

} // namespace
