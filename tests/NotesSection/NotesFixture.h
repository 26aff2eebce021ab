#pragma once

#include "Notes/MeetingNotes.h"
#include "Shared/SharedStore.h"
#include "Store/AccountDataStore.h"
#include "Sync/AccountSync.h"

#include "fake/FakeDefaults.h"
#include "fake/FakeNotifyCenter.h"
#include "fake/FakePasteboard.h"
#include "fake/FakePaths.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace talmora::test {

// A guest-owned store in a temporary folder, a sync service that is never configured (it only
// counts the store's changes), a fake clipboard, and the notes that cross between processes
// recorded.
class NotesFixture : public ::testing::Test
{
protected:
    static inline const QString accountA = QStringLiteral("https://service.example|user-a");
    static inline const QString accountB = QStringLiteral("https://service.example|user-b");

    void SetUp() override
    {
        ASSERT_TRUE(m_base.isValid());
        Paths::install(&m_paths);
        NotifyCenter::install(&m_center);
        Pasteboard::install(&m_board);
        m_store = std::make_shared<SharedStore>(m_defaults);
        m_sync = std::make_unique<AccountSync>(m_store->accountData(), m_network);
        m_center.clearPosted();
    }

    void TearDown() override
    {
        m_sync.reset();
        Pasteboard::install(nullptr);
        NotifyCenter::install(nullptr);
        Paths::install(nullptr);
    }

    SharedStore &store() { return *m_store; }
    AccountDataStore &data() { return m_store->accountData(); }

    // Each write here stands for one made elsewhere: its announcement is delivered before
    // the call returns.
    SyncedNote saveNote(const QString &id, const QString &title, const QString &text)
    {
        return saveSynced({id, title, text});
    }
    SyncedNote saveSynced(const SyncedNote &note)
    {
        m_store->saveNote(note);
        settle();
        return note;
    }
    void deleteNote(const QString &id)
    {
        m_store->deleteNote(id);
        settle();
    }
    // Delivers the announcements of the store's changes.
    static void settle() { QCoreApplication::processEvents(); }

    std::optional<SyncedNote> stored(const QString &id)
    {
        for (const SyncedNote &note : m_store->notes()) {
            if (note.id == id)
                return note;
        }
        return std::nullopt;
    }

    // How many writes announced a change of the records since the last call.
    int takeWrites()
    {
        int writes = 0;
        for (const QString &name : m_center.posted())
            writes += name.endsWith(QStringLiteral(".contentChanged")) ? 1 : 0;
        m_center.clearPosted();
        return writes;
    }

    void activate(const QString &account) { ASSERT_TRUE(data().activate(account)); }

    // A meeting note as the notes writer makes it: summary, decisions, action items, open
    // questions and a transcript of three paragraphs.
    static SyncedNote meetingNote(bool withNotes = true)
    {
        const QString reply = QStringLiteral(
            "Weekly product sync\n\nSummary\nWe reviewed the budget and the launch date.\n\n"
            "Decisions\n- Ship on Friday\n- Keep the old pricing\n\nAction items\n"
            "- call the supplier\n- Ana sends the report\n\nOpen questions\n- Who owns QA?");
        const QList<MeetingSegment> segments{{0, QStringLiteral("we reviewed the budget")},
                                             {65, QStringLiteral("the launch is on friday")},
                                             {130, QStringLiteral("ana sends the report")}};
        const QDateTime started(QDate(2026, 12, 3), QTime(10, 0));
        return MeetingNotes::transcriptNotes(withNotes ? std::optional(reply) : std::nullopt,
                                             segments, started, {})
            .front();
    }

    QTemporaryDir m_base;
    FakePaths m_paths{m_base.path()};
    FakeNotifyCenter m_center;
    FakePasteboard m_board;
    std::shared_ptr<FakeDefaults> m_defaults = std::make_shared<FakeDefaults>();
    std::shared_ptr<SharedStore> m_store;
    QNetworkAccessManager m_network;
    std::unique_ptr<AccountSync> m_sync;
};

} // namespace talmora::test
