#include "Shared/EngineState.h"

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
    bool ready;
    bool finished;
    const char16_t *expected;
};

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
    EXPECT_EQ(EngineCopy::status(row.phase, row.surface, row.ready, row.finished),
              QStringView(row.expected));
}

INSTANTIATE_TEST_SUITE_P(EngineState, StatusWords, testing::ValuesIn(kStatusCases),
                         [](const auto &info) { return info.param.name; });

TEST(EngineState, EllipsisIsOneCharacter)
{
    EXPECT_EQ(EngineCopy::status(EnginePhase::starting, Surface::home, false, false).size(), 11);
}

TEST(EngineState, PhasesByRawValue)
{
    QStringList raws;
    for (const EnginePhase phase : EnginePhase::allCases())
        raws.append(phase.toRaw());
    EXPECT_EQ(raws, (QStringList{u"idle"_s, u"starting"_s, u"recording"_s, u"transcribing"_s,
                                 u"transforming"_s, u"error"_s}));
    for (const QString &raw : raws)
        EXPECT_EQ(EnginePhase::fromRaw(raw)->toRaw(), raw);
    EXPECT_FALSE(EnginePhase::fromRaw(u"Idle"));
    EXPECT_FALSE(EnginePhase::fromRaw(u"listening"));
}

} // namespace
