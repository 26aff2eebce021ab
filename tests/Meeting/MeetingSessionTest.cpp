/*
 * Runs whole meetings through a MeetingSession whose surroundings are supplied by the fixture: a
 * real account store in a temporary folder, fake recorders, a scripted notes request and a clock
 * that moves only when a test sets it. A test starts the session, feeds segments through the
 * newest fake recorder, then stops, cancels or destroys the session and waits on the event loop
 * for the outcome. Results are read back from the store as notes and as the stored recovery, so a
 * second session built on the same store shows what survives the first. Counters and lists in the
 * fixture record what the session asked of its environment.
 */
#include "Meeting/MeetingSession.h"

#include "FakeMeetingRecording.h"
#include "Notes/MeetingDocument.h"
#include "Store/AccountDataStore.h"
#include "fake/FakeWorkspace.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace talmora {
namespace {

const QString kSessionAccount = u"https://service.example|user-a"_s;
const QString kOtherSessionAccount = u"https://service.example|user-b"_s;
// The first line becomes the note's title, and the single dash line under the action items is what
// the item count of 1 in the first test rests on.
const QString kReply = u"Weekly sync\n\nSummary\nWe reviewed the budget.\n\nAction items\n"
                       u"- Ana sends the report"_s;

class MeetingSessionTest : public ::testing::Test
{
protected:
    // The context returned by the activation is kept in m_owner, so that a test can write or read
    // a local value for this account without going through a session.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_owner = m_store.activate(kSessionAccount).value();
    }

    // Returns a fresh value each time, so a test can replace single hooks, such as writeNote or
    // writeRecovery, before it builds a session. The hooks capture the fixture, so a session has
    // to end before the fixture does.
    MeetingSession::Environment environment()
    {
        MeetingSession::Environment environment;
        environment.accountData = &m_store;
        environment.language = [] { return SpokenLanguage::english(); };
        // An empty optional inside the expected is a success without a value, not an error.
        environment.microphone = [] {
            return std::expected<std::optional<QByteArray>, QString>(std::nullopt);
        };
        environment.microphoneAccess = []() -> QCoro::Task<bool> { co_return true; };
        // The fixture shares ownership of each recorder with the session. That keeps a recorder of
        // an earlier run alive and callable after the session has moved on to the next.
        environment.makeRecorder = [this](MeetingRecording::UpdateHandler onUpdate,
                                          MeetingRecording::EndHandler onEnded) {
            auto recorder =
                std::make_shared<FakeMeetingRecording>(std::move(onUpdate), std::move(onEnded));
            m_recorders.append(recorder);
            return std::shared_ptr<MeetingRecording>(recorder);
        };
        environment.makeTransform = [this]() -> std::expected<MeetingSession::Transform, QString> {
            // The arguments are taken by value because the coroutine can suspend; its frame then
            // holds its own text and stop token for as long as it waits.
            return [this](QString text, QString, std::optional<QString>, std::stop_token stop)
                       -> QCoro::Task<std::expected<QString, MeetingNotes::WriteError>> {
                // Counted on entry, while m_answers is counted after the hold. Requests at 1 with
                // answers at 0 therefore means that a request is under way.
                ++m_requests;
                m_sources.append(text);
                m_stops.append(stop);
                // Held: the request runs until it is stopped.
                while (m_holdRequests && !stop.stop_requested())
                    co_await QCoro::sleepFor(10ms);
                // A stopped request gets here too, at the latest one 10 ms sleep after the stop,
                // so this count shows that the coroutine really left its loop.
                ++m_answers;
                if (m_transformError)
                    co_return std::unexpected(*m_transformError);
                co_return kReply;
            };
        };
        environment.requestSync = [this] { ++m_syncs; };
        environment.confirm = [this](const QString &text) { m_confirmed.append(text); };
        // Reads m_now at each call, so a test lets time pass by changing that field during a
        // meeting.
        environment.now = [this] { return m_now; };
        environment.workspace = &m_workspace;
        return environment;
    }

    // Building the session already restores a stored recovery, so anything that should be found
    // there must be in the store before this call.
    std::unique_ptr<MeetingSession> makeSession()
    {
        return std::make_unique<MeetingSession>(environment());
    }

    // Starts a meeting and waits until it records.
    void startRecording(MeetingSession &session)
    {
        // Recording may begin only after some turns of the event loop, hence the wait. A failed
        // assertion here returns from this helper only; the calling test goes on.
        session.start();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return session.phase() == MeetingSession::Phase::recording; }, 10000));
    }

    // Gives the recorder of the latest run. The list is empty until a session has started, so call
    // this only after startRecording.
    FakeMeetingRecording &recorder() { return *m_recorders.back(); }

    // Reports reach the session through its event loop.
    void report(const QList<MeetingSegment> &segments, const QString &volatileText)
    {
        recorder().update(segments, volatileText);
        QCoreApplication::processEvents();
    }

    QList<SyncedNote> notes() { return m_store.records<SyncedNote>(u"note"_s); }

    // Reads for the account that is active now, not for m_owner. The result is empty both when
    // nothing is stored and when the stored bytes can't be decoded.
    std::optional<MeetingRecovery> storedRecovery()
    {
        const auto value = m_store.localValue(u"meeting"_s, m_store.currentContext());
        return value ? MeetingRecovery::decode(*value) : std::nullopt;
    }

    // Must stay declared before m_store: the store's path is built from this folder, and members
    // are destroyed in reverse order, so the store goes before its folder does.
    QTemporaryDir m_folder;
    AccountDataStore m_store{m_folder.filePath(u"account.sqlite"_s)};
    AccountContext m_owner;
    FakeWorkspace m_workspace;
    QList<std::shared_ptr<FakeMeetingRecording>> m_recorders;
    QDateTime m_now = QDateTime(QDate(2026, 12, 3), QTime(10, 0), QTimeZone::utc());
    int m_requests = 0;
    QStringList m_sources;
    // While set, a request ends with this error; once reset, it ends with kReply. The value is
    // read when the request ends, so a test resets it before it retries.
    std::optional<MeetingNotes::WriteError> m_transformError;
    bool m_holdRequests = false;
    int m_answers = 0;
    // The stop token each request was made with.
    QList<std::stop_token> m_stops;
    int m_syncs = 0;
    QStringList m_confirmed;
};

// From start to saved notes: one note, whose text reads back as the meeting's document.
TEST_F(MeetingSessionTest, AMeetingEndsAsOneNoteThatReadsBack)
{
    auto session = makeSession();
    QSignalSpy saved(session.get(), &MeetingSession::savedVersionChanged);
    startRecording(*session);
    const QList<MeetingSegment> segments{{0, u"we reviewed the budget"_s},
                                         {3700, u"Ana sends the report"_s}};
    // Reports are cumulative: the first carries one segment and an unfinished word, the next the
    // full list of two with no unfinished words.
    report(segments.mid(0, 1), u"and"_s);
    EXPECT_EQ(session->partial(), u"and"_s);
    report(segments, {});
    EXPECT_EQ(session->lines().size(), 2);
    // Segment times are seconds from the start: 3700 is 1 hour, 1 minute and 40 seconds. Below an
    // hour the stamp has no hour part, as in the 00:00 checked further down.
    EXPECT_EQ(session->lines().back().stamp, u"1:01:40"_s);

    session->stop();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return session->phase() == MeetingSession::Phase::idle && !m_confirmed.isEmpty(); },
        10000));

    const QList<SyncedNote> stored = notes();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].title, u"Weekly sync"_s);
    EXPECT_EQ(session->writtenNoteID(), stored[0].id);
    EXPECT_EQ(m_confirmed, QStringList{u"meeting notes saved."_s});
    EXPECT_EQ(m_requests, 1);
    EXPECT_EQ(session->problem(), std::nullopt);
    EXPECT_EQ(saved.count(), 2) << "the transcript, then the notes";
    EXPECT_FALSE(storedRecovery()) << "a meeting with notes leaves the recovery";
    EXPECT_FALSE(session->hasUnsavedWork());

    const auto document = MeetingDocument::parse(stored[0].text);
    ASSERT_TRUE(document);
    // The expected document is built from the same reply, segments, clock and note ID, then parsed
    // as well, so the comparison is between documents and not between raw texts.
    const auto expected = MeetingDocument::parse(
        MeetingNotes::transcriptNotes(kReply, segments, m_now, {stored[0].id})[0].text);
    EXPECT_EQ(document, expected);
    EXPECT_EQ(document->itemCount(MeetingDocument::Kind::actions), 1);
    EXPECT_EQ(document->transcript.size(), 2);
}

// Three kinds of report must leave the heard text alone: one from a cancelled run's recorder, one
// with fewer segments than already heard, and one that arrives after the store has changed
// accounts.
TEST_F(MeetingSessionTest, UpdatesFromAnEarlierRunOrAnotherAccountAreDropped)
{
    auto session = makeSession();
    startRecording(*session);
    auto earlier = m_recorders.back();
    session->cancel();
    startRecording(*session);
    report({{0, u"current"_s}}, {});

    // Called on the old recorder directly, since report() uses the newest. It carries two segments
    // against the one heard, so the rule about shorter lists can't be what drops it.
    earlier->update({{0, u"stale"_s}, {1, u"words"_s}}, u"old"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(session->heard()->segments, (QList<MeetingSegment>{{0, u"current"_s}}));
    EXPECT_EQ(session->partial(), QString());

    // Fewer segments than heard changes nothing at all.
    report({}, u"less"_s);
    EXPECT_EQ(session->liveText(), u"current"_s);

    // The recorder is still that of the current run and its list is longer than the one heard;
    // only the active account differs.
    m_store.activate(kOtherSessionAccount);
    report({{0, u"current"_s}, {2, u"after the switch"_s}}, {});
    EXPECT_EQ(session->heard()->segments.size(), 1);
}

// A crash between checkpoints loses at most the unfinished words of the last second: the next
// run restores the meeting and saves its transcript with them marked.
TEST_F(MeetingSessionTest, ACrashBetweenCheckpointsKeepsAllButTheLastSecond)
{
    {
        auto session = makeSession();
        startRecording(*session);
        report({{0, u"first words"_s}}, u"the budget"_s);
        // The first report was stored at once. This one falls within the same second and is still
        // waiting for the checkpoint, so the recovery holds "the budget" without "is".
        report({{0, u"first words"_s}}, u"the budget is"_s);
        // The process ends here, before the checkpoint a second after the first change.
        const auto recovery = storedRecovery();
        ASSERT_TRUE(recovery);
        EXPECT_EQ(recovery->meetings[0].partial, u"the budget"_s);
    }

    // The first session was destroyed without a stop, which stands for the crash. The note is
    // there as soon as the constructor returns, with no wait on the event loop.
    auto restored = makeSession();
    ASSERT_EQ(notes().size(), 1);
    EXPECT_TRUE(notes()[0].text.contains(
        u"[00:00] first words [Unfinished recognition \u2014 review] the budget"_s));
    // One version for the transcript alone; a meeting that also gets its notes reaches two, as the
    // first test counts.
    EXPECT_EQ(restored->savedVersion(), 1);
    EXPECT_EQ(restored->problem(),
              u"a meeting transcript is saved in notes, without a summary yet."_s);
    EXPECT_TRUE(restored->canRetry());

    // The next start keeps the restored meeting (already saved) and begins a new one.
    startRecording(*restored);
    ASSERT_TRUE(storedRecovery());
    // The single entry is the restored meeting, as its saved flag shows. The new one has had no
    // report yet.
    EXPECT_EQ(storedRecovery()->meetings.size(), 1);
    EXPECT_TRUE(storedRecovery()->meetings[0].transcriptSaved);
    EXPECT_EQ(notes().size(), 1);
}

// A restored meeting whose transcript could not be saved stays unsaved, and the next start
// saves it before the new meeting begins.
TEST_F(MeetingSessionTest, ARestoredMeetingThatCouldNotBeSavedIsSavedOnTheNextStart)
{
    {
        auto session = makeSession();
        startRecording(*session);
        report({{0, u"kept words"_s}}, u"and more"_s);
    }
    // Both locals are captured by reference in writeNote and are declared before the session, so
    // they outlive it.
    int attempts = 0;
    QList<SyncedNote> written;
    MeetingSession::Environment failingOnce = environment();
    failingOnce.writeNote = [&](const SyncedNote &note,
                                const AccountContext &) -> std::expected<void, MeetingFailure> {
        // The first attempt is the one made while the session is constructed, the second comes
        // from the next start.
        if (++attempts == 1)
            return std::unexpected(MeetingFailure::failure(u"disk full."_s));
        written.append(note);
        return {};
    };
    MeetingSession restored(failingOnce);
    EXPECT_EQ(restored.problem(), u"the saved transcript could not be restored yet. disk full."_s);
    EXPECT_TRUE(written.isEmpty());
    EXPECT_TRUE(restored.hasUnsavedWork());

    startRecording(restored);
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written[0].text.contains(u"[Unfinished recognition \u2014 review] and more"_s));
    // Two attempts but one version: a failed write doesn't raise the number.
    EXPECT_EQ(restored.savedVersion(), 1);
}

// Unfinished words changing ten times within a second are stored twice: at the first change
// and by the checkpoint a second later, with the latest words.
TEST_F(MeetingSessionTest, UnfinishedWordsAreCheckpointedOncePerSecond)
{
    QList<std::optional<QByteArray>> writes;
    MeetingSession::Environment hooked = environment();
    // Collects the value and reports success without storing anything, so the size of writes is
    // exactly the number of times the session wrote its recovery.
    hooked.writeRecovery = [&](const std::optional<QByteArray> &value, const AccountContext &) {
        writes.append(value);
        return std::expected<void, MeetingFailure>();
    };
    MeetingSession session(hooked);
    startRecording(session);
    for (int index = 1; index <= 10; ++index)
        report({}, u"word "_s.repeated(index));
    // Ten reports, one write: the first change is stored at once and the other nine wait for the
    // checkpoint.
    EXPECT_EQ(writes.size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return writes.size() == 2; }, 5000));
    const auto last = MeetingRecovery::decode(writes.back().value());
    // The last report is "word " ten times, 50 characters; the stored text has 49, because the
    // space at the end is trimmed.
    EXPECT_EQ(last->meetings[0].partial, u"word "_s.repeated(10).trimmed());
}

TEST_F(MeetingSessionTest, AFailedNotesRequestLeavesTheTranscriptSavedAndOffersToWriteNotes)
{
    m_transformError = MeetingNotes::WriteError{false, u"the service is busy."_s};
    auto session = makeSession();
    startRecording(*session);
    report({{0, u"we reviewed the budget"_s}}, {});
    session->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->problem().has_value(); }, 10000));

    // The error's own message is appended to the fixed sentence about the saved transcript.
    EXPECT_EQ(session->problem(),
              u"the transcript is saved in notes, without a summary yet. the service is busy."_s);
    EXPECT_TRUE(session->canRetry());
    EXPECT_EQ(session->phase(), MeetingSession::Phase::idle);
    ASSERT_EQ(notes().size(), 1);
    // The recovery outlives the saved transcript, marked as saved, until the notes are written;
    // the retry below then clears it.
    ASSERT_TRUE(storedRecovery());
    EXPECT_TRUE(storedRecovery()->meetings[0].transcriptSaved);

    m_transformError.reset();
    session->retryNotes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_confirmed.isEmpty(); }, 10000));
    EXPECT_EQ(notes().size(), 1) << "the retry overwrites the same note";
    EXPECT_EQ(notes()[0].title, u"Weekly sync"_s);
    EXPECT_FALSE(storedRecovery());
}

// A request that ends cancelled on its own side while the run, the notes generation, the
// owner and the account all still hold ends like a failure: back to idle, the transcript
// kept, notes offered again. It used to leave the session writing for good.
TEST_F(MeetingSessionTest, ANotesRequestCancelledOnItsOwnSideReturnsToIdle)
{
    // The flag marks the error as a cancellation and the message is empty, so the problem checked
    // below is the fixed sentence with nothing after it.
    m_transformError = MeetingNotes::WriteError{true, {}};
    auto session = makeSession();
    startRecording(*session);
    report({{0, u"we reviewed the budget"_s}}, {});
    session->stop();
    // Waiting for the request first makes sure that the idle phase awaited next is the one after
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_requests == 1; }, 10000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return session->phase() == MeetingSession::Phase::idle; }, 10000));

    EXPECT_EQ(session->problem(), u"the transcript is saved in notes, without a summary yet."_s);
    EXPECT_TRUE(session->canRetry());
    ASSERT_EQ(notes().size(), 1);

    m_transformError.reset();
    session->retryNotes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_confirmed.isEmpty(); }, 10000));
    EXPECT_EQ(notes()[0].title, u"Weekly sync"_s);
}

// What ends a notes request that is under way.
struct NotesEndCase
{
    // Becomes part of the test's name, so it must be unique among the rows and hold only letters,
    // digits and underscores.
    const char *name;
    void (MeetingSession::*end)();
};

const NotesEndCase kNotesEnds[] = {
    {"consentChange", &MeetingSession::sharingChanged},
    {"signOutOrQuit", &MeetingSession::close},
    {"accountDeleted", &MeetingSession::discard},
};

// The base fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class NotesRequestEnd : public MeetingSessionTest, public testing::WithParamInterface<NotesEndCase>
{
};

// Dropping the reply is not enough: a long meeting's request would run on for minutes.
TEST_P(NotesRequestEnd, AbortsTheRequestItself)
{
    m_holdRequests = true;
    auto session = makeSession();
    startRecording(*session);
    report({{0, u"we reviewed the budget"_s}}, {});
    session->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_requests == 1; }, 10000));
    // Shows that the token was untouched before the call, so the stop seen afterwards comes from
    // the row's method.
    ASSERT_FALSE(m_stops[0].stop_requested());

    (session.get()->*GetParam().end)();

    // Checked without running the event loop: the stop has to be requested before the method
    // returns.
    EXPECT_TRUE(m_stops[0].stop_requested());
    EXPECT_NE(session->phase(), MeetingSession::Phase::writing);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_answers == 1; }, 2000));
}

INSTANTIATE_TEST_SUITE_P(Meeting, NotesRequestEnd, testing::ValuesIn(kNotesEnds),
                         [](const auto &info) { return std::string(info.param.name); });

// An unreadable stored recovery is promised to be kept: the next meeting's checkpoint sets it
// aside before writing the new list instead of overwriting it.
TEST_F(MeetingSessionTest, AnUnreadableRecoveryIsKeptWhenTheNextMeetingIsStored)
{
    const QByteArray unreadable = "{\"meetings\":[{\"id\":\"broken\"}]}";
    // Stored before the session is built, because the constructor is what reads it. The text is
    // valid JSON, but its meeting has nothing except an ID and is refused.
    m_store.setLocalValue(unreadable, u"meeting"_s, m_owner);
    auto session = makeSession();
    EXPECT_EQ(session->problem(),
              u"the saved meeting could not be read. its recovery has been kept."_s);

    startRecording(*session);
    report({{0, u"new words"_s}}, {});
    ASSERT_TRUE(storedRecovery());
    EXPECT_EQ(storedRecovery()->meetings.size(), 1);
    // The old bytes are compared whole under their second key, so they must have been moved
    // unchanged and not decoded and written again.
    EXPECT_EQ(m_store.localValue(u"meeting.unreadable"_s, m_owner), unreadable);
}

TEST_F(MeetingSessionTest, AnEndOfRecognitionDuringAStopChangesNothing)
{
    auto session = makeSession();
    startRecording(*session);
    report({{0, u"we reviewed the budget"_s}}, {});
    session->stop();
    // Arrives after stop() but before the event loop has run. It must not count as recognition
    // ending on its own, which would set a problem, nor finish the recorder a second time.
    recorder().end();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_confirmed.isEmpty(); }, 10000));
    EXPECT_EQ(session->problem(), std::nullopt);
    EXPECT_EQ(recorder().finishes, 1);
    EXPECT_EQ(notes().size(), 1);
}

TEST_F(MeetingSessionTest, RecognitionEndingOnItsOwnStopsWithTheTime)
{
    auto session = makeSession();
    startRecording(*session);
    // Moved while the meeting records, so 65 seconds have passed when recognition ends, which the
    // message shows as 01:05.
    m_now = m_now.addSecs(65);
    recorder().end();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->problem().has_value(); }, 10000));
    EXPECT_EQ(session->problem(), u"speech recognition stopped at 01:05. the notes cover the "
                                  u"meeting up to then."_s);
}

// Cancelling a meeting that has words ends the recording but keeps the transcript as unsaved work,
// with a retry on offer, and doesn't write a note by itself.
TEST_F(MeetingSessionTest, CancellingKeepsAMeetingWithWords)
{
    auto session = makeSession();
    startRecording(*session);
    report({{0, u"keep me"_s}}, {});
    session->cancel();
    EXPECT_EQ(session->phase(), MeetingSession::Phase::idle);
    EXPECT_EQ(session->problem(),
              u"the transcript is kept on this computer. write notes to save it."_s);
    EXPECT_TRUE(session->canRetry());
    EXPECT_TRUE(session->hasUnsavedWork());
    EXPECT_EQ(recorder().cancels, 1);
}

TEST_F(MeetingSessionTest, SleepStopsTheMeeting)
{
    auto session = makeSession();
    startRecording(*session);
    report({{0, u"before sleep"_s}}, {});
    Q_EMIT m_workspace.willSleep();
    // The signal is handled before the emit returns, so the phase has already changed here; the
    // notes then follow as after an ordinary stop.
    EXPECT_NE(session->phase(), MeetingSession::Phase::recording);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_confirmed.isEmpty(); }, 10000));
}

TEST_F(MeetingSessionTest, StartWithoutAnAccountAsksToVerify)
{
    m_store.activate(std::nullopt);
    auto session = makeSession();
    session->start();
    EXPECT_EQ(session->phase(), MeetingSession::Phase::idle);
    EXPECT_EQ(session->problem(), u"verify your account before starting a meeting."_s);
}

TEST_F(MeetingSessionTest, TheExitSaveSavesTheRunningMeetingWithoutNotes)
{
    auto session = makeSession();
    startRecording(*session);
    report({{0, u"unsaved words"_s}}, {});
    std::optional<bool> first;
    std::optional<bool> second;
    session->saveForExit().then([&](bool saved) { first = saved; });
    // Asked again while the first save may still be running. Both callers must get an answer, and
    // there must still be just one note.
    session->saveForExit().then([&](bool saved) { second = saved; });
    // Tests that both optionals are filled, not that they hold true; the values are checked next.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first && second; }, 10000));
    EXPECT_TRUE(*first);
    EXPECT_TRUE(*second);
    EXPECT_EQ(m_requests, 0);
    EXPECT_EQ(notes().size(), 1);
    EXPECT_FALSE(session->hasUnsavedWork());
}

} // namespace
} // namespace talmora
