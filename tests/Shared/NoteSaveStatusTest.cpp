/*
 * Checks the status line shown for each save state of a note, with "this computer" as the device
 * label.
 */
#include "Shared/NoteSaveStatus.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

struct NoteStatusCase
{
    const char *name;
    // A function and not a value, so the state is built while the test runs and not during static
    // initialisation. Lambdas without captures convert to it.
    NoteSaveState (*state)();
    const char16_t *line;
};

// Waiting, synced and detail add their text to the local line after a middle dot. Editing and
// message stand alone without the device label, and an empty message gives an empty line.
const NoteStatusCase kNoteStatusCases[] = {
    {"editing", [] { return NoteSaveState::editing(); }, u"saved as you type"},
    {"local", [] { return NoteSaveState::local(); }, u"saved on this computer"},
    {"waiting", [] { return NoteSaveState::waiting(); },
     u"saved on this computer \u00B7 waiting to sync"},
    {"synced", [] { return NoteSaveState::synced(); },
     u"saved on this computer \u00B7 synced with your account"},
    {"detail", [] { return NoteSaveState::detail(u"note too large to sync"_s); },
     u"saved on this computer \u00B7 note too large to sync"},
    {"message", [] { return NoteSaveState::message(u"could not save this note."_s); },
     u"could not save this note."},
    {"emptyMessage", [] { return NoteSaveState::message(QString()); }, u""},
};

class NoteSaveStatusLines : public testing::TestWithParam<NoteStatusCase>
{
};

TEST_P(NoteSaveStatusLines, ComposeTheDeviceLabel)
{
    EXPECT_EQ(noteSaveStatus(u"this computer"_s, GetParam().state()),
              QString::fromUtf16(GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(NoteSaveStatus, NoteSaveStatusLines, testing::ValuesIn(kNoteStatusCases),
                         [](const auto &info) { return info.param.name; });

} // namespace
