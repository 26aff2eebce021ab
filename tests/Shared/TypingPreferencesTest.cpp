#include "Shared/TypingPreferences.h"
#include "Codec/JsonCodec.h"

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

    for (const QString &key : object.keys()) {
        QJsonObject missing = object;
        missing.remove(key);
        EXPECT_FALSE(TypingPreferences::fromJson(missing)) << qPrintable(key);
    }
    QJsonObject mistyped = object;
    mistyped.insert("learning"_L1, 1);
    EXPECT_FALSE(TypingPreferences::fromJson(mistyped));
}

} // namespace
