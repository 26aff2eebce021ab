/*
 * Checks which words each phase shows on each surface, which phases count as busy, and how a state
 * is written to JSON and read back. The words come from a table of phase, surface and two flags.
 * The JSON tests use two samples, one with just phase and date and one with its fields filled in,
 * and then edit the second one key at a time to see which changes make decoding fail.
 */
#include "Shared/EngineState.h"
#include "Codec/JsonCodec.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

using Surface = EngineCopy::Surface;

struct StatusCase
{
    const char *name;
    EnginePhase phase;
    Surface surface;
    // In the table this matters only for the idle home surface, and finished only for the idle
    // handoff surface.
    bool ready;
    bool finished;
    const char16_t *expected;
};

// Only the idle phase depends on the surface. Home looks at ready and handoff at finished, and
// their rows give the other flag the opposite value, so reading the wrong one fails. The keyboard
// shows "ready" whatever the flags are. In the other phases the three surfaces share one text, and
// their rows vary the flags to show that these have no effect.
const StatusCase kStatusCases[] = {
    {"idleKeyboard", EnginePhase::idle, Surface::keyboard, false, false, u"ready"},
    {"idleKeyboardIgnoresFlags", EnginePhase::idle, Surface::keyboard, true, true, u"ready"},
    {"idleHomeReady", EnginePhase::idle, Surface::home, true, false, u"ready"},
    {"idleHomeNotReady", EnginePhase::idle, Surface::home, false, true, u"Tap to start"},
    {"idleHandoffFinished", EnginePhase::idle, Surface::handoff, false, true, u"done"},
    {"idleHandoffNotFinished", EnginePhase::idle, Surface::handoff, true, false,
     u"connecting\u2026"},
    {"startingKeyboard", EnginePhase::starting, Surface::keyboard, false, false,
     u"connecting\u2026"},
    {"startingHome", EnginePhase::starting, Surface::home, true, false, u"connecting\u2026"},
    {"startingHandoff", EnginePhase::starting, Surface::handoff, false, true, u"connecting\u2026"},
    {"recordingKeyboard", EnginePhase::recording, Surface::keyboard, false, false,
     u"listening\u2026"},
    {"recordingHome", EnginePhase::recording, Surface::home, true, false, u"listening\u2026"},
    {"recordingHandoff", EnginePhase::recording, Surface::handoff, false, true, u"listening\u2026"},
    {"transcribingKeyboard", EnginePhase::transcribing, Surface::keyboard, false, false,
     u"writing\u2026"},
    {"transcribingHome", EnginePhase::transcribing, Surface::home, true, false, u"writing\u2026"},
    {"transcribingHandoff", EnginePhase::transcribing, Surface::handoff, false, true,
     u"writing\u2026"},
    {"transformingKeyboard", EnginePhase::transforming, Surface::keyboard, false, false,
     u"polishing\u2026"},
    {"transformingHome", EnginePhase::transforming, Surface::home, true, false, u"polishing\u2026"},
    {"transformingHandoff", EnginePhase::transforming, Surface::handoff, false, true,
     u"polishing\u2026"},
    {"errorKeyboard", EnginePhase::error, Surface::keyboard, true, true, u"that didn't work"},
    {"errorHome", EnginePhase::error, Surface::home, true, true, u"that didn't work"},
    {"errorHandoff", EnginePhase::error, Surface::handoff, true, true, u"that didn't work"},
};

class StatusWords : public testing::TestWithParam<StatusCase>
{
};

TEST_P(StatusWords, FollowPhaseSurfaceAndFlags)
{
    const StatusCase &row = GetParam();
    // The row's text is wrapped in a view so that the characters are compared and not the
    // pointers.
    EXPECT_EQ(EngineCopy::status(row.phase, row.surface, row.ready, row.finished),
              QStringView(row.expected));
}

INSTANTIATE_TEST_SUITE_P(EngineState, StatusWords, testing::ValuesIn(kStatusCases),
                         [](const auto &info) { return info.param.name; });

TEST(EngineState, EllipsisIsOneCharacter)
{
    // "connecting" has 10 letters and the ellipsis adds one, which makes 11. Three separate dots
    // would give 13.
    EXPECT_EQ(EngineCopy::status(EnginePhase::starting, Surface::home, false, false).size(), 11);
}

TEST(EngineState, PhasesByRawValue)
{
    QStringList raws;
    for (const EnginePhase phase : EnginePhase::allCases())
        raws.append(phase.toRaw());
    // These strings are the stored form, and the comparison covers their order in allCases as well
    // as their spelling.
    EXPECT_EQ(raws, (QStringList{u"idle"_s, u"starting"_s, u"recording"_s, u"transcribing"_s,
                                 u"transforming"_s, u"error"_s}));
    for (const QString &raw : raws)
        EXPECT_EQ(EnginePhase::fromRaw(raw)->toRaw(), raw);
    // Lookup is exact: another letter case finds nothing, and neither does "listening", which is
    // the word shown for the recording phase and not its raw value.
    EXPECT_FALSE(EnginePhase::fromRaw(u"Idle"));
    EXPECT_FALSE(EnginePhase::fromRaw(u"listening"));
}

struct BusyCase
{
    const char *name;
    EnginePhase phase;
    bool busy;
};

// Idle and error are the two phases that aren't busy, so a failed run counts as finished and not
// as still going on.
const BusyCase kBusyCases[] = {
    {"idle", EnginePhase::idle, false},
    {"starting", EnginePhase::starting, true},
    {"recording", EnginePhase::recording, true},
    {"transcribing", EnginePhase::transcribing, true},
    {"transforming", EnginePhase::transforming, true},
    {"error", EnginePhase::error, false},
};

class BusyPhases : public testing::TestWithParam<BusyCase>
{
};

TEST_P(BusyPhases, AreTheFourBetweenStartAndEnd)
{
    const BusyCase &row = GetParam();
    // The other fields stay empty and the date is invalid, since the answer must depend on the
    // phase alone.
    const EngineState state(row.phase, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                            std::nullopt, std::nullopt, std::nullopt, QDateTime());
    EXPECT_EQ(state.isBusy(), row.busy);
}

INSTANTIATE_TEST_SUITE_P(EngineState, BusyPhases, testing::ValuesIn(kBusyCases),
                         [](const auto &info) { return info.param.name; });

const QDateTime kUpdated = QDateTime::fromString(u"2026-03-04T05:06:07Z"_s, Qt::ISODate);
// One hour after kUpdated, so mixing up the two date fields would show in the comparisons.
const QDateTime kExpires = QDateTime::fromString(u"2026-03-04T06:06:07Z"_s, Qt::ISODate);

// The smallest state that can be encoded: the seven optional fields are empty and the fixed date
// keeps the expected text stable.
EngineState phaseOnly(EnginePhase phase)
{
    return EngineState(phase, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, kUpdated);
}

EngineState everyField()
{
    // The punctuation is left empty here, so the nested snapshot takes an absent value through the
    // round trip too.
    const DictationWritingSnapshot writing(DictationProcessingMode::ai, WritingMode::formal(),
                                           *OutputShape::builtIn(u"email"), PolishLevel::proper,
                                           Casing::lowercase, std::nullopt, SpokenLanguage::hindi(),
                                           TargetLanguage::english, STTEnginePreference::cloud);
    // The summary contains a middle dot, which checks that text outside ASCII survives being
    // encoded and parsed.
    return EngineState(EnginePhase::transforming, u"almost there"_s, kExpires, u"C7"_s,
                       DictationProcessingMode::ai, u"cloud"_s, u"AI rewrite \u00B7 email"_s,
                       writing, kUpdated);
}

TEST(EngineState, IdleIsCreatedOnceWithNothingElseSet)
{
    // Both calls must return the same object, not just equal ones. Its date is therefore set once,
    // when it is first created, and doesn't move with later calls; a caller that needs the current
    // time in updatedAt has to build its own state.
    const EngineState &first = EngineState::idle();
    const EngineState &second = EngineState::idle();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.updatedAt, second.updatedAt);
    EXPECT_TRUE(first.updatedAt.isValid());
    EXPECT_EQ(first.phase, EnginePhase::idle);
    EXPECT_FALSE(first.isBusy());
    // Phase and date are the only keys, so the other fields of the idle state are unset and not
    // merely empty.
    EXPECT_EQ(first.toJson().keys(), (QStringList{u"phase"_s, u"updatedAt"_s}));
}

TEST(EngineState, WithPhaseAndDateOnlyEncodesExactlyThoseTwoKeys)
{
    const QJsonObject object = phaseOnly(EnginePhase::error).toJson();
    // The whole text is compared, so an unset field written as null would fail here.
    EXPECT_EQ(json::encode(object), R"({"phase":"error","updatedAt":"2026-03-04T05:06:07Z"})");
    EXPECT_EQ(EngineState::fromJson(object), phaseOnly(EnginePhase::error));
}

TEST(EngineState, EveryFieldRoundTripsUnderItsName)
{
    const QJsonObject object = everyField().toJson();
    EXPECT_EQ(object.keys(),
              (QStringList{u"activeCommandID"_s, u"message"_s, u"phase"_s, u"processing"_s,
                           u"processingSummary"_s, u"sessionExpiresAt"_s, u"speechEngine"_s,
                           u"updatedAt"_s, u"writing"_s}));
    EXPECT_EQ(object.value("phase"_L1), QJsonValue(u"transforming"_s));
    EXPECT_EQ(object.value("processing"_L1), QJsonValue(u"ai"_s));
    // Dates are stored as UTC text with a trailing Z, not as numbers.
    EXPECT_EQ(object.value("sessionExpiresAt"_L1), QJsonValue(u"2026-03-04T06:06:07Z"_s));
    // Compared with the snapshot's own encoding, so its inner keys aren't spelled out a second
    // time.
    EXPECT_EQ(object.value("writing"_L1).toObject(), everyField().writing->toJson());
    EXPECT_EQ(EngineState::fromJson(json::decodeObject(json::encode(object)).value()),
              everyField());
}

// One key of the full state removed (value nullptr) or replaced by a JSON value.
struct EditCase
{
    const char *name;
    const char *key;
    const char *value;
    bool decodes;
};

// Only phase and updatedAt are required. The other keys may be missing or null, but when they hold
// a value it has to be valid: the number 1700000000 is no date, because dates are read from text
// alone, and an empty object isn't the same as no writing snapshot. One such value refuses the
// whole state.
const EditCase kEditCases[] = {
    {"withoutPhase", "phase", nullptr, false},
    {"withoutUpdatedAt", "updatedAt", nullptr, false},
    {"phaseUnknown", "phase", R"("listening")", false},
    {"phaseInOtherCase", "phase", R"("Idle")", false},
    {"phaseNotText", "phase", "0", false},
    {"phaseNull", "phase", "null", false},
    {"updatedAtNotADate", "updatedAt", R"("now")", false},
    {"sessionExpiresAtNotADate", "sessionExpiresAt", "1700000000", false},
    {"processingUnknown", "processing", R"("cloud")", false},
    {"writingUndecodable", "writing", "{}", false},
    {"writingNotAnObject", "writing", R"("formal")", false},
    {"messageNotText", "message", "true", false},
    {"withoutMessage", "message", nullptr, true},
    {"withoutWriting", "writing", nullptr, true},
    {"withoutProcessing", "processing", nullptr, true},
    {"writingNull", "writing", "null", true},
    {"sessionExpiresAtNull", "sessionExpiresAt", "null", true},
    {"activeCommandIDNull", "activeCommandID", "null", true},
};

class EditedStates : public testing::TestWithParam<EditCase>
{
};

TEST_P(EditedStates, DecodeOnlyWhileRequiredKeysAndRawValuesHold)
{
    const EditCase &row = GetParam();
    // Builds a fresh object for each row, so edits can't add up across the table.
    QJsonObject object = everyField().toJson();
    const QLatin1StringView key(row.key);
    // The value is JSON text, so "null" inserts a JSON null while nullptr removes the key.
    if (row.value)
        object.insert(key, json::decode(QByteArrayView(row.value)).value());
    else
        object.remove(key);

    const std::optional<EngineState> state = EngineState::fromJson(object);
    // Ends the test on a mismatch, so the checks below apply only to rows that are meant to
    // decode.
    ASSERT_EQ(state.has_value(), row.decodes);
    if (state) {
        // An optional key removed or null reads as absent and stays out when encoded again.
        EXPECT_FALSE(state->toJson().contains(key));
        // Has an effect only for the null rows, where the key is still in the edited object; in
        // the others it is already gone.
        object.remove(key);
        // The remaining keys must come back as they were, so losing one optional field doesn't
        // disturb the others.
        EXPECT_EQ(state->toJson(), object);
    }
}

INSTANTIATE_TEST_SUITE_P(EngineState, EditedStates, testing::ValuesIn(kEditCases),
                         [](const auto &info) { return info.param.name; });

} // namespace
