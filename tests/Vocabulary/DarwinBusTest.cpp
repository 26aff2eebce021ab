#include "Vocabulary/DarwinBus.h"

#include "fake/FakeNotifyCenter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

struct NoteCase
{
    const char *name;
    const char *raw;
    // Empty for a raw text that must not parse.
    std::optional<DarwinNote> note;
};

// The last four rows each spoil a valid name in one way: prefix left out, capital letter, altered
// prefix, trailing space. The prefix is thus part of the raw text, and "result" alone is no note.
const NoteCase kNotes[] = {
    {"accountChanged", "com.kelvanor.talmora.note.accountChanged", DarwinNote::accountChanged},
    {"contentChanged", "com.kelvanor.talmora.note.contentChanged", DarwinNote::contentChanged},
    {"command", "com.kelvanor.talmora.note.command", DarwinNote::command},
    {"state", "com.kelvanor.talmora.note.state", DarwinNote::state},
    {"result", "com.kelvanor.talmora.note.result", DarwinNote::result},
    {"privacyChanged", "com.kelvanor.talmora.note.privacyChanged", DarwinNote::privacyChanged},
    {"bareCaseName", "result", std::nullopt},
    {"capitalisedCaseName", "com.kelvanor.talmora.note.Result", std::nullopt},
    {"otherPrefix", "com.kelvanor.talmora.notes.result", std::nullopt},
    {"trailingSpace", "com.kelvanor.talmora.note.result ", std::nullopt},
};

class DarwinNoteRaw : public ::testing::TestWithParam<NoteCase>
{
};

TEST_P(DarwinNoteRaw, OnlyTheSixFullNamesAreNotes)
{
    const QString raw = QString::fromUtf8(GetParam().raw);
    EXPECT_EQ(DarwinNote::fromRaw(raw), GetParam().note);
    // Rejected rows have no note to turn back into text, so the round trip is checked for valid
    // names only.
    if (GetParam().note) {
        EXPECT_EQ(GetParam().note->toRaw(), raw);
    }
}

TEST(DarwinNote, AllCasesInDeclarationOrder)
{
    QStringList names;
    for (const DarwinNote note : DarwinNote::allCases())
        names.append(note.toRaw());
    EXPECT_EQ(names, (QStringList{u"com.kelvanor.talmora.note.accountChanged"_s,
                                  u"com.kelvanor.talmora.note.contentChanged"_s,
                                  u"com.kelvanor.talmora.note.command"_s,
                                  u"com.kelvanor.talmora.note.state"_s,
                                  u"com.kelvanor.talmora.note.result"_s,
                                  u"com.kelvanor.talmora.note.privacyChanged"_s}));
}

INSTANTIATE_TEST_SUITE_P(Notes, DarwinNoteRaw, ::testing::ValuesIn(kNotes),
                         [](const auto &info) { return std::string(info.param.name); });

// Installs a fake centre around each test. GoogleTest builds a new fixture per test, so posts and
// observers do not carry over.
class DarwinBusTest : public ::testing::Test
{
protected:
    void SetUp() override { NotifyCenter::install(&m_center); }
    // Runs before m_center is destroyed, so the installed pointer does not outlive the object.
    void TearDown() override { NotifyCenter::install(nullptr); }

    FakeNotifyCenter m_center;
};

// Two notes are posted but one is delivered, since the observation listens for state and not for
// result. After the release another state post leaves the count at 1 and the centre has no
// observer left.
TEST_F(DarwinBusTest, AnObservationReceivesItsNoteUntilItIsReleased)
{
    // Declared before the observation whose handler refers to it, so it outlives that handler.
    int deliveries = 0;
    auto observation = DarwinBus::observe(DarwinNote::state, [&] { ++deliveries; });
    EXPECT_TRUE(observation->active());

    DarwinBus::post(DarwinNote::state);
    DarwinBus::post(DarwinNote::result);
    EXPECT_EQ(deliveries, 1);
    EXPECT_EQ(m_center.posted(), (QStringList{u"com.kelvanor.talmora.note.state"_s,
                                              u"com.kelvanor.talmora.note.result"_s}));

    observation.reset();
    DarwinBus::post(DarwinNote::state);
    EXPECT_EQ(deliveries, 1);
    EXPECT_EQ(m_center.observerCount(), 0);
}

// Observations of the same note are registered separately, and a stopped one can be started again.
// The counts go from 0 and 1 after the first post to 1 and 2 after the second.
TEST_F(DarwinBusTest, StoppingOneOfTwoObservationsLeavesTheOther)
{
    int first = 0;
    int second = 0;
    auto firstObservation = DarwinBus::observe(DarwinNote::contentChanged, [&] { ++first; });
    auto secondObservation = DarwinBus::observe(DarwinNote::contentChanged, [&] { ++second; });

    firstObservation->stop();
    EXPECT_FALSE(firstObservation->active());
    DarwinBus::post(DarwinNote::contentChanged);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    firstObservation->start();
    DarwinBus::post(DarwinNote::contentChanged);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST_F(DarwinBusTest, AHandlerMayReleaseItsOwnObservation)
{
    int deliveries = 0;
    // Declared apart from its assignment so that the handler can refer to the variable that will
    // own it.
    std::unique_ptr<DarwinObservation> observation;
    observation = DarwinBus::observe(DarwinNote::accountChanged, [&] {
        // Destroys the observation while its own handler is running. The next line still uses a
        // captured reference, so the delivery has to keep the handler alive until it returns.
        observation.reset();
        ++deliveries;
    });
    DarwinBus::post(DarwinNote::accountChanged);
    DarwinBus::post(DarwinNote::accountChanged);
    EXPECT_EQ(deliveries, 1);
    EXPECT_EQ(m_center.observerCount(), 0);
}

TEST_F(DarwinBusTest, ADeliveryWithoutTokenCallsNothing)
{
    // The token is the pointer handed to the centre on registration; a null one must be ignored,
    // not dereferenced.
    DarwinObservation::deliver(nullptr);
    EXPECT_TRUE(m_center.posted().isEmpty());
}

class MockNotifyCenter : public NotifyCenter
{
public:
    MOCK_METHOD(void, post, (const QString &), (override));
    MOCK_METHOD(void, addObserver, (void *, Delivery, const QString &), (override));
    MOCK_METHOD(void, removeObserver, (void *, const QString &), (override));
};

// StrictMock fails on any call without an expectation. The first block therefore proves that
// constructing, stopping and destroying an observation that was not started leaves the centre
// alone.
TEST(DarwinObservation, AnInactiveObservationNeverCallsTheCentre)
{
    ::testing::StrictMock<MockNotifyCenter> center;
    NotifyCenter::install(&center);
    {
        DarwinObservation observation(DarwinNote::state, [] {});
        observation.stop();
        EXPECT_FALSE(observation.active());
    }
    {
        DarwinObservation observation(DarwinNote::state, [] {});
        const QString name = u"com.kelvanor.talmora.note.state"_s;
        // The expectations name the observation's address, so it is built first, and they must be
        // in place before start makes the call.
        EXPECT_CALL(center, addObserver(&observation, &DarwinObservation::deliver, name));
        EXPECT_CALL(center, removeObserver(&observation, name)).Times(1);
        observation.start();
        observation.stop();
        // The second stop, and the destructor after it, must not remove the observer again:
        // Times(1) allows the one removal from the first stop.
        observation.stop();
    }
    // No fixture cleans up here, so the mock is uninstalled before it goes out of scope.
    NotifyCenter::install(nullptr);
}

} // namespace
