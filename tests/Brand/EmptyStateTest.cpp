/*
 * Checks that an empty state's detail text fits its label on a page whose own font is 30 pixels
 * high. Each row of the table gives one detail; the test lays it out in a shown page of fixed
 * size, measures it in the label's own font and compares the result with the room the label got.
 */
#include "Brand/Brand.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace Qt::StringLiterals;
using talmora::EmptyState;

namespace {

struct EmptyDetailCase
{
    const char *name;
    const char16_t *detail;
};

void PrintTo(const EmptyDetailCase &row, std::ostream *out)
{
    *out << row.name;
}

constexpr EmptyDetailCase kEmptyDetails[] = {
    {"OneShortLine", u"add one below."},
    {"WrapsAtTheColumnsWidth",
     u"dictation appears here once you hold the shortcut, speak and let go; every draft is kept "
     u"until you delete it."},
};

class EmptyStateDetailTest : public testing::TestWithParam<EmptyDetailCase>
{
};

// On a page whose own type is large, the detail keeps the size it was measured in and shows
// every line of it whole.
TEST_P(EmptyStateDetailTest, TheDetailIsNotCutOnAPageInALargeType)
{
    const QString detail = QString::fromUtf16(GetParam().detail);
    QWidget page;
    QFont large = page.font();
    large.setPixelSize(30);
    page.setFont(large);
    auto *layout = new QVBoxLayout(&page);
    auto *empty =
        new EmptyState(u"text.book.closed"_s, u"no saved words yet"_s, detail, std::nullopt, {});
    layout->addWidget(empty);
    page.resize(640, 520);
    page.show();
    // Settles the geometry now, as the checks below read the label's width and height.
    layout->activate();

    const auto *label = empty->findChild<QLabel *>(u"emptyState.detail"_s);
    ASSERT_NE(label, nullptr);
    // At a height of 100000 only the label's width limits the text, so the rectangle grows by as
    // many lines as wrapping needs. A single word wider than the label shows up in the width.
    const QRect needed = QFontMetrics(label->font())
                             .boundingRect(QRect(0, 0, label->width(), 100000),
                                           Qt::TextWordWrap | Qt::AlignCenter, detail);
    EXPECT_LE(needed.width(), label->width()) << "the widest line is cut at the sides";
    EXPECT_LE(needed.height(), label->height()) << "the last lines are cut";
}

INSTANTIATE_TEST_SUITE_P(Details, EmptyStateDetailTest, testing::ValuesIn(kEmptyDetails),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
