/*
 * Pins down the closed vocabulary of the usage signals: numbers become range labels, free text
 * becomes a known label or a fallback, and a relayed signal is cut down to known names, keys and
 * values. Tables pair a label function with a value at the edge of a range and the label it must
 * get. The other tests build whole events or drafts and compare the resulting parameters. The
 * outcome signal is also passed through the relay filter, so that the labels it produces and the
 * labels the filter accepts stay in step.
 */
#include "Shared/TelemetryLabels.h"
#include "Codec/JsonCodec.h"

#include "Shared/BucketCase.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

using test::BucketCase;

using MillisecondsCase = BucketCase<std::optional<qint64>>;

// A range includes its lower edge and excludes its upper one: 249 is under-250ms, and 250 already
// is 250-500ms. Absent and negative values give none in both functions, but zero differs: as a
// latency it is a real measurement and gives under-250ms, while as a duration it gives none.
const MillisecondsCase kMillisecondsCases[] = {
    {"latencyAbsent", TelemetryLabels::latencyBucket, std::nullopt, "none"},
    {"latencyNegative", TelemetryLabels::latencyBucket, -1, "none"},
    {"latencyZero", TelemetryLabels::latencyBucket, 0, "under-250ms"},
    {"latencyBelow250", TelemetryLabels::latencyBucket, 249, "under-250ms"},
    {"latency250", TelemetryLabels::latencyBucket, 250, "250-500ms"},
    {"latency500", TelemetryLabels::latencyBucket, 500, "500ms-1s"},
    {"latency999", TelemetryLabels::latencyBucket, 999, "500ms-1s"},
    {"latency1000", TelemetryLabels::latencyBucket, 1000, "1-2s"},
    {"latency2000", TelemetryLabels::latencyBucket, 2000, "2-4s"},
    {"latency3999", TelemetryLabels::latencyBucket, 3999, "2-4s"},
    {"latency4000", TelemetryLabels::latencyBucket, 4000, "over-4s"},
    {"durationAbsent", TelemetryLabels::durationBucket, std::nullopt, "none"},
    {"durationZero", TelemetryLabels::durationBucket, 0, "none"},
    {"durationNegative", TelemetryLabels::durationBucket, -5, "none"},
    {"duration1", TelemetryLabels::durationBucket, 1, "under-5s"},
    {"duration4999", TelemetryLabels::durationBucket, 4999, "under-5s"},
    {"duration5000", TelemetryLabels::durationBucket, 5000, "5-15s"},
    {"duration15000", TelemetryLabels::durationBucket, 15000, "15-60s"},
    {"duration59999", TelemetryLabels::durationBucket, 59999, "15-60s"},
    {"duration60000", TelemetryLabels::durationBucket, 60000, "over-60s"},
};

// Each input type needs a fixture of its own, because the type is a template argument of
// BucketTest. This one serves latency and duration, which both take optional milliseconds.
class MillisecondBuckets : public test::BucketTest<std::optional<qint64>>
{
};

// The row carries the function, the value and the label, so a new edge needs a table row and no
// new code.
TEST_P(MillisecondBuckets, LabelTheirEdges)
{
    expectItsLabel();
}

INSTANTIATE_TEST_SUITE_P(TelemetryLabels, MillisecondBuckets, testing::ValuesIn(kMillisecondsCases),
                         [](const auto &info) { return info.param.name; });

// Shares run from 0 to 1. Anything below 0.0001 counts as nothing deleted, and lower edges belong
// to the range above them, so 0.25 is 25-75% and 0.75 is over-75%. The full share has its own
// label: 0.999 is still over-75%, and 1.0 is all.
const BucketCase<double> kShareCases[] = {
    {"nothingDeleted", TelemetryLabels::deletedShareBucket, 0.0, "none"},
    {"belowNoiseFloor", TelemetryLabels::deletedShareBucket, 0.00009, "none"},
    {"noiseFloor", TelemetryLabels::deletedShareBucket, 0.0001, "under-25%"},
    {"justBelowQuarter", TelemetryLabels::deletedShareBucket, 0.2499, "under-25%"},
    {"quarter", TelemetryLabels::deletedShareBucket, 0.25, "25-75%"},
    {"threeQuarters", TelemetryLabels::deletedShareBucket, 0.75, "over-75%"},
    {"almostAll", TelemetryLabels::deletedShareBucket, 0.999, "over-75%"},
    {"all", TelemetryLabels::deletedShareBucket, 1.0, "all"},
};

class ShareBuckets : public test::BucketTest<double>
{
};

TEST_P(ShareBuckets, LabelTheirEdges)
{
    expectItsLabel();
}

INSTANTIATE_TEST_SUITE_P(TelemetryLabels, ShareBuckets, testing::ValuesIn(kShareCases),
                         [](const auto &info) { return info.param.name; });

// The value here is a plain number, so unlike latency and duration there is no absent case. The
// lower edge again belongs to the later range: 9999 is under-10s and 10000 is 10-60s.
const BucketCase<qint64> kSettledCases[] = {
    {"immediately", TelemetryLabels::settledAfterBucket, 0, "under-10s"},
    {"justBelow10s", TelemetryLabels::settledAfterBucket, 9999, "under-10s"},
    {"at10s", TelemetryLabels::settledAfterBucket, 10000, "10-60s"},
    {"justBelow60s", TelemetryLabels::settledAfterBucket, 59999, "10-60s"},
    {"at60s", TelemetryLabels::settledAfterBucket, 60000, "over-60s"},
};

class SettledBuckets : public test::BucketTest<qint64>
{
};

TEST_P(SettledBuckets, LabelTheirEdges)
{
    expectItsLabel();
}

INSTANTIATE_TEST_SUITE_P(TelemetryLabels, SettledBuckets, testing::ValuesIn(kSettledCases),
                         [](const auto &info) { return info.param.name; });

struct ErrorCase
{
    const char *name;
    // An empty optional stands for no message at all and is handed on as such, not as an empty
    // text.
    std::optional<const char *> message;
    const char *label;
};

// The message text itself never becomes the label: a message without a known phrase gives other,
// just like an absent one. Capitals make no difference, as "DAILY LIMIT" and "Sign In" show. A
// message can fit more than one label: the one about the microphone and the daily limit gets
// microphone, not quota.
const ErrorCase kErrorCases[] = {
    {"absent", std::nullopt, "other"},
    {"unknown", "the network went away", "other"},
    {"firstTestWins", "microphone blocked and daily limit reached", "microphone"},
    {"quota", "You reached your DAILY LIMIT.", "quota"},
    {"waitlist", "you're on the waitlist", "waitlist"},
    {"signInAnyCase", "Please Sign In again", "signed-out"},
    {"didntCatch", "didn't catch that", "empty"},
    {"nothingToRewrite", "nothing to rewrite.", "empty"},
    {"screenshot", "screenshot too large", "screenshot"},
    {"busy", "the service is busy", "busy"},
};

class ErrorLabels : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(ErrorLabels, FollowTheFirstMatchingWord)
{
    // Absence has to be tested first, because reading an empty optional with * is undefined
    // behaviour.
    const std::optional<QString> message =
        GetParam().message ? std::optional(QString::fromUtf8(*GetParam().message)) : std::nullopt;
    EXPECT_EQ(TelemetryLabels::errorLabel(message), QLatin1StringView(GetParam().label));
}

INSTANTIATE_TEST_SUITE_P(TelemetryLabels, ErrorLabels, testing::ValuesIn(kErrorCases),
                         [](const auto &info) { return info.param.name; });

TEST(TelemetryLabels, LabelsOutsideTheirSetsFallBack)
{
    EXPECT_EQ(TelemetryLabels::label(u"formal"_s, TelemetryLabels::modes(), "custom"_L1),
              u"formal"_s);
    // A user's own tone name is outside the set, so the caller's fallback takes its place and the
    // name itself does not get into the signal.
    EXPECT_EQ(TelemetryLabels::label(u"my pirate tone"_s, TelemetryLabels::modes(), "custom"_L1),
              u"custom"_s);
    // An absent value takes the same fallback as an unknown one.
    EXPECT_EQ(TelemetryLabels::label(std::nullopt, TelemetryLabels::engines(), "none"_L1),
              u"none"_s);
    // The comparison is case-sensitive: "cloud" is a known engine, as the outcome test below
    // shows, but "Cloud" is not.
    EXPECT_EQ(TelemetryLabels::label(u"Cloud"_s, TelemetryLabels::engines(), "none"_L1), u"none"_s);
    EXPECT_EQ(TelemetryLabels::accountStatusLabel(u"banned"_s), u"banned"_s);
    // Takes no fallback argument: a status outside the known ones becomes other, and here too the
    // case has to match.
    EXPECT_EQ(TelemetryLabels::accountStatusLabel(u"Active"_s), u"other"_s);
}

// Shared starting point for the outcome tests. Both tone ids are made up by a user and must
// collapse to custom, while the numbers lie inside middle ranges: 0.5 becomes 25-75% and 12000 ms
// becomes 10-60s.
DraftOutcomeEvent restyledEvent()
{
    DraftOutcomeEvent event;
    event.kind = DraftOutcomeEvent::Kind::restyled;
    event.source = u"keyboard"_s;
    event.modeID = u"0B5C6E54-my-tone"_s;
    event.rewrite = u"model"_s;
    event.engine = u"cloud"_s;
    event.deletedShare = 0.5;
    event.restyledTo = u"another-custom-tone"_s;
    event.settledAfterMs = 12000;
    return event;
}

TEST(TelemetryLabels, OutcomeSignalCarriesOnlyLabels)
{
    const UsageSignal signal = TelemetryLabels::outcomeSignal(restyledEvent());
    EXPECT_EQ(signal.name, u"Draft.outcome"_s);
    // Comparing the whole set of parameters also catches an extra key, for instance one that let a
    // raw id or number through.
    EXPECT_EQ(signal.parameters, (SignalParameters{{u"outcome"_s, u"restyled"_s},
                                                   {u"source"_s, u"keyboard"_s},
                                                   {u"mode"_s, u"custom"_s},
                                                   {u"rewrite"_s, u"model"_s},
                                                   {u"engine"_s, u"cloud"_s},
                                                   {u"deleted"_s, u"25-75%"_s},
                                                   {u"restyledTo"_s, u"custom"_s},
                                                   {u"settledAfter"_s, u"10-60s"_s}}));

    // Starts from the same event and changes only the fields under test, so the values not set
    // here stay valid.
    DraftOutcomeEvent kept = restyledEvent();
    kept.kind = DraftOutcomeEvent::Kind::kept;
    kept.source = u"watch"_s;
    kept.modeID = u"casual"_s;
    kept.rewrite.reset();
    // The fallback depends on the field: an unknown source becomes other, but an unknown engine
    // becomes none, the same as a missing one.
    kept.engine = u"whisper"_s;
    kept.restyledTo.reset();
    const SignalParameters parameters = TelemetryLabels::outcomeSignal(kept).parameters;
    EXPECT_EQ(parameters.value(u"source"_s), u"other"_s);
    EXPECT_EQ(parameters.value(u"mode"_s), u"casual"_s);
    EXPECT_EQ(parameters.value(u"rewrite"_s), u"none"_s);
    EXPECT_EQ(parameters.value(u"engine"_s), u"none"_s);
    // An unset field is still sent, with none as its label, rather than being left out.
    EXPECT_EQ(parameters.value(u"restyledTo"_s), u"none"_s);
}

TEST(TelemetryLabels, EveryOutcomeSignalSurvivesTheRelayFilterWhole)
{
    const UsageSignal signal = TelemetryLabels::outcomeSignal(restyledEvent());
    // The result is optional, so this one comparison fails both when the signal is refused and
    // when a single parameter is dropped. A label or key added to this event's signal has to be
    // known to the filter as well.
    EXPECT_EQ(TelemetryLabels::relayable(signal.name, signal.parameters), signal);
}

TEST(TelemetryLabels, RelayDropsSignalsOutsideTheClosedSet)
{
    // A known key with a known value, so the refusals below are due to the name alone.
    const SignalParameters parameters{{u"source"_s, u"keyboard"_s}};
    // A name the program does use for finished drafts, yet not one that may be relayed.
    EXPECT_FALSE(TelemetryLabels::relayable(u"Draft.finished"_s, parameters));
    EXPECT_FALSE(TelemetryLabels::relayable(u"MyApp.customEvent"_s, parameters));
    // Differs from the accepted name only in its first letter, which shows that names are matched
    // with their case.
    EXPECT_FALSE(TelemetryLabels::relayable(u"draft.outcome"_s, parameters));
}

TEST(TelemetryLabels, RelayKeepsOnlyKnownKeysWithKnownValues)
{
    // Bad entries are removed one by one and the signal itself is kept. The tone name is outside
    // the set and is dropped, not turned into custom; "0.42" is a raw number where a range label
    // is expected; and text is not a known key. Three of the six entries remain.
    const std::optional<UsageSignal> relayed =
        TelemetryLabels::relayable(u"Draft.outcome"_s, {{u"mode"_s, u"Grandma's tone"_s},
                                                        {u"restyledTo"_s, u"custom"_s},
                                                        {u"outcome"_s, u"kept"_s},
                                                        {u"deleted"_s, u"0.42"_s},
                                                        {u"settledAfter"_s, u"over-60s"_s},
                                                        {u"text"_s, u"hello there"_s}});
    // Has to stop the test on failure, because the lines below read through the optional.
    ASSERT_TRUE(relayed);
    EXPECT_EQ(relayed->name, u"Draft.outcome"_s);
    EXPECT_EQ(relayed->parameters, (SignalParameters{{u"restyledTo"_s, u"custom"_s},
                                                     {u"outcome"_s, u"kept"_s},
                                                     {u"settledAfter"_s, u"over-60s"_s}}));
}

TEST(TelemetryLabels, RelayedSignalsDecodeOnlyWithTextParameters)
{
    const RelayedSignal signal{u"Draft.outcome"_s, {{u"outcome"_s, u"kept"_s}}};
    // Compares the exact text, so the order of the keys and the compact form are checked too.
    EXPECT_EQ(json::encode(signal.toJson()),
              R"({"name":"Draft.outcome","parameters":{"outcome":"kept"}})");
    EXPECT_EQ(RelayedSignal::fromJson(signal.toJson()), signal);
    // A number among the parameters is not converted to text; it makes the whole signal fail to
    // decode.
    EXPECT_FALSE(RelayedSignal::fromJson(
        json::decodeObject(R"({"name":"Draft.outcome","parameters":{"n":3}})").value()));
    // Missing parameters are a failure as well, and are not read as an empty set.
    EXPECT_FALSE(
        RelayedSignal::fromJson(json::decodeObject(R"({"name":"Draft.outcome"})").value()));
}

} // namespace

namespace {

// The name depends on where the draft came from: a saved one counts as kept, while app and
// screenshot drafts both count as finished.
TEST(TelemetryLabels, DraftSignalsNameKeptDraftsApart)
{
    EXPECT_EQ(TelemetryLabels::draftSignalName(DictationResult::Source::saved), u"Draft.kept"_s);
    EXPECT_EQ(TelemetryLabels::draftSignalName(DictationResult::Source::app), u"Draft.finished"_s);
    EXPECT_EQ(TelemetryLabels::draftSignalName(DictationResult::Source::screenshot),
              u"Draft.finished"_s);
}

TEST(TelemetryLabels, FinishedDraftParametersAreBucketsAndLabels)
{
    // The tone name, the raw words and the finished words are all private text. The full
    // comparison below shows that the tone is reduced to custom and that neither text appears in
    // any parameter.
    DictationResult result(u"id"_s, u"private tone"_s, u"raw words"_s, u"Finished words."_s,
                           QDateTime::currentDateTimeUtc(), DictationResult::Source::keyboard);
    result.latencyMs = 250;
    // Zero is used twice to show the difference: as a transcript latency it gives under-250ms,
    // while as the recording duration further down it gives none.
    result.transcriptMs = 0;
    result.rewrite = u"model"_s;
    result.sttEngine = u"on-device"_s;
    result.polish = u"proper"_s;
    result.intent = u"flirt"_s;
    result.recordingDurationMs = 0;
    // No format is assigned to this draft, and its shape is reported as custom.
    EXPECT_EQ(TelemetryLabels::draftFinishedParameters(result, u"hi"_s, u"hinglish"_s),
              (SignalParameters{{u"latency"_s, u"250-500ms"_s},
                                {u"transcriptLatency"_s, u"under-250ms"_s},
                                {u"rewrite"_s, u"model"_s},
                                {u"source"_s, u"keyboard"_s},
                                {u"engine"_s, u"on-device"_s},
                                {u"mode"_s, u"custom"_s},
                                {u"shape"_s, u"custom"_s},
                                {u"polish"_s, u"proper"_s},
                                {u"intent"_s, u"flirt"_s},
                                {u"duration"_s, u"none"_s},
                                {u"spoken"_s, u"hi"_s},
                                {u"target"_s, u"hinglish"_s}}));

    // Sets no latency, rewrite, engine or duration, to show what a draft with little known about
    // it reports.
    DictationResult bare(u"id"_s, u"casual"_s, QString(), u"text"_s,
                         QDateTime::currentDateTimeUtc(), DictationResult::Source::saved);
    bare.shape = u"email"_s;
    const SignalParameters parameters =
        TelemetryLabels::draftFinishedParameters(bare, u"fr"_s, u"french"_s);
    // The same twelve keys as for the full draft above: what is missing gets a fallback label
    // instead of being left out.
    EXPECT_EQ(parameters.size(), 12);
    EXPECT_EQ(parameters.value(u"latency"_s), u"none"_s);
    EXPECT_EQ(parameters.value(u"rewrite"_s), u"none"_s);
    EXPECT_EQ(parameters.value(u"mode"_s), u"casual"_s);
    EXPECT_EQ(parameters.value(u"shape"_s), u"email"_s);
    EXPECT_EQ(parameters.value(u"source"_s), u"saved"_s);
    // Languages outside the known sets become other, whereas hi and hinglish passed through
    // unchanged above.
    EXPECT_EQ(parameters.value(u"spoken"_s), u"other"_s);
    EXPECT_EQ(parameters.value(u"target"_s), u"other"_s);
}

} // namespace
