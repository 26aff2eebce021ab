#include "NotesSection/AccountNotesView.h"

#include "NotesFixture.h"
#include "support/ShownText.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace talmora::test {
namespace {

class HostileNoteText : public NotesFixture, public testing::WithParamInterface<HostileText>
{
};

// A note's title and text may come from another device: the list shows each exactly, and a
// title that reads as an image of /dev/zero is text, never loaded.
TEST_P(HostileNoteText, IsListedAsItIs)
{
    saveNote(u"hostile"_s, GetParam().text, GetParam().text);
    AccountNotesView view(store(), m_sync.get(), AccountNotesTheme::meetings(false));
    view.resize(720, 560);
    view.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(view.rows().size(), 1);

    QStringList shown;
    for (const QLabel *label : view.rows().front()->findChildren<QLabel *>()) {
        shown.append(shownText(*label));
        EXPECT_EQ(shown.back(), label->text()) << label->text().left(200).toStdString();
    }
    EXPECT_TRUE(shown.contains(GetParam().text)) << shown.join(u" | "_s).left(400).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileNoteText, testing::ValuesIn(hostileTexts()),
                         hostileTextName);

} // namespace
} // namespace talmora::test
