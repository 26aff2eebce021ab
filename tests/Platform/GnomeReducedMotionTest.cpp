#include "linux/GnomeReducedMotion.h"
#include "support/Eventually.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

// GLib last: its headers come after Qt's.
#include <gio/gio.h>

namespace talmora::test {
namespace {

struct InterfaceSettingsUnref
{
    void operator()(GSettings *settings) const { g_object_unref(settings); }
};

// The user switches GNOME's animations off and on again while the program runs: the setting
// follows each change, announced once.
TEST(GnomeReducedMotion, FollowsTheAnimationsSwitchAsItChanges)
{
    // Never the user's own settings: the desktop session keeps them in memory.
    ASSERT_EQ(qgetenv("GSETTINGS_BACKEND"), "memory")
        << "run the tests through scripts/test, whose session keeps settings in memory";
    const std::unique_ptr<GSettings, InterfaceSettingsUnref> settings(
        g_settings_new("org.gnome.desktop.interface"));
    g_settings_set_boolean(settings.get(), "enable-animations", TRUE);
    GnomeReducedMotion motion;
    EXPECT_FALSE(motion.isReduced());
    QSignalSpy announced(&motion, &ReducedMotion::reducedChanged);

    g_settings_set_boolean(settings.get(), "enable-animations", FALSE);
    TALMORA_ASSERT_EVENTUALLY(motion.isReduced(), 5000);
    ASSERT_EQ(announced.count(), 1);
    EXPECT_TRUE(announced.at(0).at(0).toBool());

    g_settings_set_boolean(settings.get(), "enable-animations", TRUE);
    TALMORA_ASSERT_EVENTUALLY(!motion.isReduced(), 5000);
    ASSERT_EQ(announced.count(), 2);
    EXPECT_FALSE(announced.at(1).at(0).toBool());
}

} // namespace
} // namespace talmora::test
