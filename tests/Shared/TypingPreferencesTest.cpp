/*
 * Checks how typing preferences are turned into JSON, decoded again and kept in a defaults store.
 * The first test calls toJson and fromJson directly, the table plants unreadable values in a fake
 * store and loads them, and the last test saves through SharedStore and then reads the same fake
 * defaults. That test also installs fakes through static calls and has to take them out again.
 */
#include "Shared/TypingPreferences.h"
#include "Shared/SharedStore.h"
#include "fake/FakeDefaults.h"
#include "fake/FakeNotifyCenter.h"
#include "fake/FakePaths.h"

#include "Codec/JsonCodec.h"
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

TEST(TypingPreferences, JsonNeedsAllFiveKeys)
{
    TypingPreferences preferences;
    preferences.predictions = false;
    preferences.learningResetID = u"reset-1"_s;
    const QJsonObject object = preferences.toJson();
    EXPECT_EQ(
        json::encode(object),
        R"({"autoCapitalization":true,"autocorrection":true,"learning":true,"learningResetID":"reset-1","predictions":false})");
    EXPECT_EQ(TypingPreferences::fromJson(object), preferences);

    // Every pass removes one key from a fresh copy, so a failure points at that key alone.
    for (const QString &key : object.keys()) {
        QJsonObject missing = object;
        missing.remove(key);
        EXPECT_FALSE(TypingPreferences::fromJson(missing)) << qPrintable(key);
    }
    // The number 1 is refused where a boolean belongs: decoding checks types as well as presence.
    QJsonObject mistyped = object;
    mistyped.insert("learning"_L1, 1);
    EXPECT_FALSE(TypingPreferences::fromJson(mistyped));
}

struct StoredCase
{
    const char *name;
    // Lambdas without captures convert to this plain function pointer, so the value is built when
    // the test runs, not during static initialisation.
    std::optional<Defaults::Value> (*stored)();
};

const StoredCase kUnreadableCases[] = {
    {"nothing", [] { return std::optional<Defaults::Value>(); }},
    {"textInsteadOfData", [] { return std::optional<Defaults::Value>(u"{\"learning\":false}"_s); }},
    {"notJson", [] { return std::optional<Defaults::Value>(QByteArray("{learning")); }},
    {"jsonArray", [] { return std::optional<Defaults::Value>(QByteArray("[]")); }},
    {"missingKey",
     [] {
         // Only learningResetID is absent. The four booleans are well typed, yet the value is
         // refused as a whole rather than taken in part.
         return std::optional<Defaults::Value>(QByteArray(
             R"({"autoCapitalization":false,"autocorrection":false,"predictions":false,"learning":false})"));
     }},
};

class UnreadablePreferences : public testing::TestWithParam<StoredCase>
{
};

TEST_P(UnreadablePreferences, LoadAsTheDefaults)
{
    FakeDefaults defaults;
    // The "nothing" case skips this write and so covers a key that was never set.
    if (const std::optional<Defaults::Value> stored = GetParam().stored())
        defaults.setValue(u"keyboard.typingPreferences"_s, *stored);
    EXPECT_EQ(TypingPreferences::load(defaults), TypingPreferences::defaults());
}

INSTANTIATE_TEST_SUITE_P(TypingPreferences, UnreadablePreferences,
                         testing::ValuesIn(kUnreadableCases),
                         [](const auto &info) { return info.param.name; });

TEST(TypingPreferences, SharedStoreSavesThemAsDataAndAnnouncesTheState)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    FakePaths paths(base.path());
    FakeNotifyCenter center;
    Paths::install(&paths);
    NotifyCenter::install(&center);
    const auto defaults = std::make_shared<FakeDefaults>();
    SharedStore store(defaults);

    EXPECT_EQ(store.typingPreferences(), TypingPreferences::defaults());
    TypingPreferences preferences;
    preferences.autocorrection = false;
    preferences.learningResetID = u"r2"_s;
    store.setTypingPreferences(preferences);

    EXPECT_EQ(store.typingPreferences(), preferences);
    EXPECT_EQ(TypingPreferences::load(*defaults), preferences);
    EXPECT_TRUE(defaults->data(u"keyboard.typingPreferences"_s));
    // One save posts one note; the read before it must post none.
    EXPECT_EQ(center.posted(), QStringList{u"com.kelvanor.talmora.note.state"_s});

    // Both fakes live on this stack frame, so they are uninstalled before they are destroyed; a
    // later test would otherwise reach dangling pointers.
    NotifyCenter::install(nullptr);
    Paths::install(nullptr);
}

} // namespace
