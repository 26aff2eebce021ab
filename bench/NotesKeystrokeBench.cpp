// One keystroke in the note editor, from the key to the notes list beside it laid out and drawn:
// with 100 meeting notes of 30 KB in the account, beside the same with the edited note alone,
// measured in the same run. The meeting notes are either all sent to the service already, or all
// still queued for it (the account data then rewrites the queue with every write). Beside them,
// the account data's own write of the same edit, with nothing on screen following it: the
// difference is the notes screens' share of a keystroke.
#include "BaselineReporter.h"

#include "Notes/MeetingNotes.h"
#include "NotesSection/AccountNotesTheme.h"
#include "NotesSection/AccountNotesView.h"
#include "NotesSection/NoteEditor.h"
#include "NotifyCenter.h"
#include "Paths.h"
#include "Shared/SharedStore.h"
#include "Store/AccountDataStore.h"
#include "Sync/AccountSync.h"
#include "fake/FakeDefaults.h"
#include "fake/FakeNotifyCenter.h"
#include "fake/FakePaths.h"

#include <QApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>

using namespace talmora;

namespace {

constexpr qsizetype kMeetingBytes = 30'000;

constexpr std::array kWords{"the",     "meeting", "moved",  "to",      "thursday", "and",
                            "we",      "will",    "review", "numbers", "with",     "maria",
                            "before",  "launch",  "please", "send",    "notes",    "café",
                            "quickly", "draft",   "then",   "ship",    "it"};

QString sentence(std::mt19937 &random, int words)
{
    QStringList picked;
    std::uniform_int_distribution<std::size_t> pick(0, kWords.size() - 1);
    for (int index = 0; index < words; ++index)
        picked.append(QString::fromUtf8(kWords[pick(random)]));
    return picked.join(u' ');
}

// A meeting note as the notes writer makes it, its transcript long enough for 30 KB.
SyncedNote meetingNote(std::mt19937 &random, int number)
{
    const QString reply = QStringLiteral("Planning %1\n\nSummary\n%2\n\nDecisions\n- %3\n\n"
                                         "Action items\n- %4\n- %5")
                              .arg(number)
                              .arg(sentence(random, 30), sentence(random, 8), sentence(random, 6),
                                   sentence(random, 6));
    QList<MeetingSegment> segments;
    qsizetype length = reply.size();
    for (int second = 0; length < kMeetingBytes; second += 20) {
        segments.append({double(second), sentence(random, 24)});
        length += segments.back().text.size() + 12;
    }
    const QDateTime started(QDate(2026, 12, 3), QTime(10, 0));
    SyncedNote note = MeetingNotes::transcriptNotes(reply, segments, started, {}).front();
    note.id = QStringLiteral("meeting-%1").arg(number);
    return note;
}

// The notes section's list with `meetings` meeting notes and one plain note, its editor open on
// the plain note, in a folder of its own.
class Fixture
{
public:
    Fixture(int meetings, bool sent)
    {
        Paths::install(&m_paths);
        NotifyCenter::install(&m_center);
        m_store = std::make_shared<SharedStore>(m_defaults);
        m_sync = std::make_unique<AccountSync>(m_store->accountData(), m_network);
        std::mt19937 random(20261218);
        for (int number = 0; number < meetings; ++number)
            m_store->saveNote(meetingNote(random, number));
        m_plain = {QStringLiteral("plain"), QStringLiteral("groceries"),
                   QStringLiteral("milk, bread, the good coffee")};
        m_store->saveNote(m_plain);
        if (sent)
            acknowledgeAll(m_store->accountData());
        QCoreApplication::processEvents();
        m_view = std::make_unique<AccountNotesView>(*m_store, m_sync.get(),
                                                    AccountNotesTheme::meetings(false));
        m_view->resize(836, 720);
        m_view->show();
        QCoreApplication::processEvents();
        m_view->open(m_plain);
        QCoreApplication::processEvents();
    }
    ~Fixture()
    {
        m_view.reset();
        m_sync.reset();
        m_store.reset();
        NotifyCenter::install(nullptr);
        Paths::install(nullptr);
    }

    AccountNotesView &view() { return *m_view; }
    SharedStore &store() { return *m_store; }

    // As the sync service does once the service took every queued change.
    static void acknowledgeAll(AccountDataStore &data)
    {
        const AccountContext context = data.currentContext();
        while (const std::optional<SyncMutation> mutation = data.nextMutation(context))
            data.acknowledgeMutation(*mutation, context, std::nullopt, std::nullopt);
    }
    NoteEditor &editor() { return *m_view->editor(); }

private:
    QTemporaryDir m_folder;
    FakePaths m_paths{m_folder.path()};
    FakeNotifyCenter m_center;
    std::shared_ptr<FakeDefaults> m_defaults = std::make_shared<FakeDefaults>();
    QNetworkAccessManager m_network;
    std::shared_ptr<SharedStore> m_store;
    std::unique_ptr<AccountSync> m_sync;
    SyncedNote m_plain;
    std::unique_ptr<AccountNotesView> m_view;
};

// A letter typed, or taken back, at the end of the text; then the store's announcement
// delivered, and the list laid out and drawn as its window shows it.
void keystroke(benchmark::State &state, int meetings, bool sent)
{
    Fixture fixture(meetings, sent);
    QImage image(836, 720, QImage::Format_ARGB32_Premultiplied);
    QPlainTextEdit *text = fixture.editor().textField();
    QTextCursor cursor = text->textCursor();
    cursor.movePosition(QTextCursor::End);
    bool typed = false;
    for (auto _ : state) {
        if (typed)
            cursor.deletePreviousChar();
        else
            cursor.insertText(QStringLiteral("a"));
        typed = !typed;
        QCoreApplication::processEvents();
        // The event loop would delete the rows a change replaced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QPainter painter(&image);
        fixture.view().render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    if (fixture.editor().problem())
        state.SkipWithError("the edit was not saved");
}

// The same edit written straight into the account data; the announcements it makes are delivered
// outside the measured time.
void storeWrite(benchmark::State &state, int meetings, bool sent)
{
    Fixture fixture(meetings, sent);
    SyncedNote note = fixture.editor().note();
    const QString text = note.text;
    bool typed = false;
    for (auto _ : state) {
        note.text = typed ? text : text + QStringLiteral("a");
        typed = !typed;
        fixture.store().saveNote(note);
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::RegisterBenchmark("Baseline/keystrokeAlone", keystroke, 0, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Notes/keystroke100Meetings", keystroke, 100, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Notes/keystroke100MeetingsQueued", keystroke, 100, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Store/write100Meetings", storeWrite, 100, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Store/write100MeetingsQueued", storeWrite, 100, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::BaselineReporter reporter({"Baseline/keystrokeAlone"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
