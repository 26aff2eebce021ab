#include "Brand/BrandComboBox.h"

#include "support/QtPrinters.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using talmora::BrandComboBox;

namespace {

// Titles the pickers carry, of many widths: most end a fraction of a pixel past a whole one.
const QStringList kTitles = {
    u"on this computer · English"_s,
    u"online · every language"_s,
    u"system default"_s,
    u"at the top of the screen"_s,
    u"same as spoken"_s,
    u"English"_s,
    u"Desk microphone & headset"_s,
    u"standard"_s,
    u"normal"_s,
};

// At its size hint the box shows whichever item is current whole; squeezed, it cuts the text
// short with "…" rather than letting it run under the chevron.
TEST(BrandComboBox, AtItsHintEveryItemShowsWholeAndSqueezedItIsCutShort)
{
    BrandComboBox box;
    box.addItems(kTitles);
    box.resize(box.sizeHint());
    for (int item = 0; item < box.count(); ++item) {
        box.setCurrentIndex(item);
        EXPECT_EQ(box.shownText(), box.itemText(item));
    }

    box.setCurrentIndex(0);
    box.resize(box.sizeHint().width() - 40, box.height());
    EXPECT_TRUE(box.shownText().endsWith(u'…')) << box.shownText().toStdString();
}

} // namespace
