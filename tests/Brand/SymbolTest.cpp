#include "Brand/Symbol.h"
#include "Brand/Brand.h"
#include "Palette/PaletteKit.h"
#include "Pill/PillKit.h"
#include "Shell/AppDelegate.h"
#include "WritingChoices/OutputShape.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using talmora::BrandButton;
using talmora::SymbolButton;
using talmora::SymbolView;
namespace Symbol = talmora::Symbol;

namespace {

// The icon themes a symbol is drawn under: the desktop's own, and a theme with no icons at all,
// where each symbol falls back to the kit's drawing.
enum class IconTheme
{
    desktop,
    empty
};

// Puts an icon theme in place for one test and the desktop's back after it.
class ThemeScope
{
public:
    explicit ThemeScope(IconTheme theme)
        : m_paths(QIcon::themeSearchPaths()), m_name(QIcon::themeName()),
          m_fallback(QIcon::fallbackThemeName())
    {
        if (theme == IconTheme::desktop) {
            // Offscreen, Qt searches no icon folders of the desktop's: the data folders' ones.
            QIcon::setThemeSearchPaths(QStandardPaths::locateAll(
                QStandardPaths::GenericDataLocation, u"icons"_s, QStandardPaths::LocateDirectory));
            QIcon::setThemeName(u"Adwaita"_s);
            return;
        }
        QDir(m_folder.path()).mkpath(u"empty"_s);
        QFile index(m_folder.filePath(u"empty/index.theme"_s));
        EXPECT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=empty\nDirectories=\n");
        index.close();
        QIcon::setThemeSearchPaths({m_folder.path()});
        QIcon::setFallbackThemeName(u"empty"_s);
        QIcon::setThemeName(u"empty"_s);
    }
    ~ThemeScope()
    {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setFallbackThemeName(m_fallback);
        QIcon::setThemeName(m_name);
    }
    ThemeScope(const ThemeScope &) = delete;
    ThemeScope &operator=(const ThemeScope &) = delete;

private:
    QTemporaryDir m_folder;
    QStringList m_paths;
    QString m_name;
    QString m_fallback;
};

constexpr int kSide = 32;

QImage drawn(const QString &name, IconTheme theme, const QColor &colour = Qt::black)
{
    const ThemeScope scope(theme);
    return Symbol::pixmap(name, kSide, colour).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The dot every format used to show in the menus: a small disc in the middle.
QImage placeholderDot()
{
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(kSide / 2.0, kSide / 2.0), kSide * 2.5 / 16, kSide * 2.5 / 16);
    return image;
}

int inkedPixels(const QImage &image)
{
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
    return inked;
}

// Pixels where one picture is inked and the other is not.
int differingPixels(const QImage &one, const QImage &other)
{
    int differing = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            differing +=
                (one.pixelColor(x, y).alpha() > 128) != (other.pixelColor(x, y).alpha() > 128);
    return differing;
}

// Every symbol name the windows use.
const char *const kSymbolNames[] = {
    "arrow.down.right.and.arrow.up.left",
    "arrow.uturn.backward",
    "briefcase",
    "bubble.left",
    "character.bubble",
    "checklist",
    "checkmark",
    "checkmark.circle",
    "checkmark.circle.fill",
    "chevron.down",
    "chevron.left.forwardslash.chevron.right",
    "circle",
    "circle.dashed",
    "clock",
    "doc.text",
    "ellipsis.circle",
    "envelope",
    "exclamationmark.circle",
    "exclamationmark.circle.fill",
    "gearshape",
    "globe",
    "list.bullet",
    "list.number",
    "magnifyingglass",
    "message",
    "mic.fill",
    "note.text",
    "number",
    "person.crop.circle",
    "quote.bubble",
    "record.circle",
    "selection.pin.in.out",
    "slider.horizontal.3",
    "square.and.arrow.up",
    "square.and.pencil",
    "stop.fill",
    "text.alignleft",
    "text.book.closed",
    "text.bubble",
    "text.quote",
    "textformat",
    "trash",
    "wand.and.stars",
    "waveform",
    "waveform.circle.fill",
    "xmark",
    "xmark.circle.fill",
};

std::string caseName(const char *symbol, IconTheme theme)
{
    std::string name;
    for (const char *at = symbol; *at; ++at) {
        if (*at != '.')
            name += *at;
    }
    return name + (theme == IconTheme::desktop ? "_DesktopTheme" : "_EmptyTheme");
}

class SymbolDrawingTest : public testing::TestWithParam<std::tuple<const char *, IconTheme>>
{
};

// Each symbol shows a shape of its own, never nothing and never the old placeholder dot, in the
// one colour it is asked for, whether the icon theme has it or not.
TEST_P(SymbolDrawingTest, EachSymbolShowsItsOwnShapeInItsColour)
{
    const auto &[symbol, theme] = GetParam();
    const QColor colour(0x73, 0x73, 0x6F);
    const QImage image = drawn(QString::fromLatin1(symbol), theme, colour);
    ASSERT_EQ(image.size(), QSize(kSide, kSide));
    EXPECT_GT(inkedPixels(image), 24);
    EXPECT_GT(differingPixels(image, placeholderDot()), 24);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 200)
                continue;
            EXPECT_NEAR(pixel.red(), colour.red(), 3);
            EXPECT_NEAR(pixel.green(), colour.green(), 3);
            EXPECT_NEAR(pixel.blue(), colour.blue(), 3);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Names, SymbolDrawingTest,
                         testing::Combine(testing::ValuesIn(kSymbolNames),
                                          testing::Values(IconTheme::desktop, IconTheme::empty)),
                         [](const auto &info) {
                             return caseName(std::get<0>(info.param), std::get<1>(info.param));
                         });

// The names the windows take from elsewhere (the formats, the palette's actions, the tray) are
// all the kit's; and the kit's table is the list above, so a new name gets its row there.
TEST(Symbol, TheKitKnowsEveryNameTheWindowsUse)
{
    QStringList expected;
    for (const char *name : kSymbolNames)
        expected.append(QString::fromLatin1(name));
    QStringList names = Symbol::names();
    names.sort();
    EXPECT_EQ(names, expected);
    for (const talmora::OutputShape &shape : talmora::OutputShape::knownShapes())
        EXPECT_TRUE(Symbol::isKnown(shape.symbolName())) << shape.symbolName().toStdString();
    EXPECT_TRUE(Symbol::isKnown(talmora::OutputShape::makeCustom().symbolName()));
    for (const talmora::TransformAction action : talmora::TransformAction::allCases()) {
        const QString symbol = talmora::PaletteKit::symbol(action);
        EXPECT_TRUE(Symbol::isKnown(symbol)) << symbol.toStdString();
    }
    for (const bool meeting : {false, true}) {
        const QString symbol =
            talmora::AppDelegate::statusSymbol(talmora::AppModel::CaptureState::idle, meeting);
        EXPECT_TRUE(Symbol::isKnown(symbol)) << symbol.toStdString();
    }
}

class FormatSymbolTest : public testing::TestWithParam<IconTheme>
{
};

// The writing-choice menus and the chip show each format by its own symbol: no two formats'
// icons, as a menu draws them, look alike.
TEST_P(FormatSymbolTest, EachFormatShowsItsOwnSymbol)
{
    const ThemeScope scope(GetParam());
    const QList<talmora::OutputShape> &shapes = talmora::OutputShape::knownShapes();
    QList<QImage> icons;
    for (const talmora::OutputShape &shape : shapes)
        icons.append(Symbol::icon(shape.symbolName(), Qt::black)
                         .pixmap(kSide, kSide)
                         .toImage()
                         .convertToFormat(QImage::Format_ARGB32));
    for (qsizetype one = 0; one < shapes.size(); ++one) {
        EXPECT_GT(inkedPixels(icons[one]), 24) << shapes[one].id.toStdString();
        for (qsizetype other = one + 1; other < shapes.size(); ++other)
            EXPECT_GT(differingPixels(icons[one], icons[other]), 24)
                << shapes[one].id.toStdString() << " and " << shapes[other].id.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, FormatSymbolTest,
                         testing::Values(IconTheme::desktop, IconTheme::empty),
                         [](const auto &info) {
                             return std::string(info.param == IconTheme::desktop ? "DesktopTheme"
                                                                                 : "EmptyTheme");
                         });

// Where the icon theme has the symbol's freedesktop icon, that icon is drawn (in the kit's
// colour); where it has none, the kit's own drawing.
TEST(Symbol, TheThemesIconComesBeforeTheKitsDrawing)
{
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(u"square/16x16/actions"_s);
    QFile index(folder.filePath(u"square/index.theme"_s));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=square\nDirectories=16x16/actions\n\n"
                "[16x16/actions]\nSize=16\nType=Scalable\nMinSize=8\nMaxSize=256\n");
    index.close();
    QImage square(16, 16, QImage::Format_ARGB32);
    square.fill(Qt::red);
    const QString themeName = Symbol::themeNames(u"magnifyingglass"_s).constFirst();
    ASSERT_TRUE(square.save(folder.filePath(u"square/16x16/actions/"_s + themeName + u".png"_s)));

    const QImage own = drawn(u"magnifyingglass"_s, IconTheme::empty);
    const QStringList paths = QIcon::themeSearchPaths();
    const QString name = QIcon::themeName();
    QIcon::setThemeSearchPaths({folder.path()});
    QIcon::setThemeName(u"square"_s);
    const QImage theme = Symbol::pixmap(u"magnifyingglass"_s, kSide, Qt::blue).toImage();
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(name);

    EXPECT_EQ(inkedPixels(theme), kSide * kSide);
    EXPECT_EQ(theme.pixelColor(kSide / 2, kSide / 2), QColor(Qt::blue));
    EXPECT_LT(inkedPixels(own), kSide * kSide / 2);
}

TEST(Symbol, ANameTheKitDoesNotKnowDrawsNothing)
{
    EXPECT_FALSE(Symbol::isKnown(u"not.a.symbol"_s));
    EXPECT_EQ(inkedPixels(drawn(u"not.a.symbol"_s, IconTheme::desktop)), 0);
    EXPECT_TRUE(Symbol::themeNames(u"not.a.symbol"_s).isEmpty());
}

// The view as drawn over nothing: without the window background that grab() fills in.
QImage withoutBackground(QWidget &view)
{
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A symbol changed in place draws the new symbol in the new colour.
TEST(Symbol, AViewFollowsItsSymbolAndColour)
{
    SymbolView view(u"circle"_s, kSide, Qt::black);
    const QImage circle = withoutBackground(view);
    view.setSymbol(u"checkmark.circle.fill"_s);
    view.setColour(Qt::red);
    const QImage check = withoutBackground(view);
    EXPECT_GT(differingPixels(circle, check), 24);
    EXPECT_EQ(check.pixelColor(kSide / 2 - 8, kSide / 2 + 6), QColor(Qt::red));
}

// The symbols are drawn once and kept: painting the views and buttons that show them again
// (the draft's start button on each refresh, a sidebar row, the pill's cancel button) draws no
// symbol anew.
TEST(Symbol, ASymbolIsNotDrawnAgainOnEachPaint)
{
    BrandButton start(u"start dictation"_s, BrandButton::Kind::accent, true);
    start.setSymbol(u"waveform"_s);
    start.resize(start.sizeHint());
    SymbolView row(u"clock"_s, 15, Qt::gray);
    SymbolButton dismiss(u"xmark"_s, 10, 20, u"dismiss"_s);
    dismiss.setColour(Qt::gray);
    talmora::PillButton cancel(u"cancel"_s, talmora::PillButton::Look::symbol);
    cancel.setSymbol(u"xmark"_s);
    cancel.resize(cancel.sizeHint());
    const auto paintAll = [&] {
        for (QWidget *widget : std::initializer_list<QWidget *>{&start, &row, &dismiss, &cancel})
            widget->grab();
    };
    paintAll();
    const quint64 drawnOnce = Symbol::picturesDrawn();
    for (int again = 0; again < 5; ++again)
        paintAll();
    EXPECT_EQ(Symbol::picturesDrawn(), drawnOnce);
}

// The start button shows its symbol before its title, in the title's colour.
TEST(Symbol, AButtonShowsItsSymbolBeforeItsTitle)
{
    BrandButton plain(u"start dictation"_s, BrandButton::Kind::accent, true);
    BrandButton start(u"start dictation"_s, BrandButton::Kind::accent, true);
    start.setSymbol(u"stop.fill"_s);
    EXPECT_GT(start.sizeHint().width(), plain.sizeHint().width() + 16);
    start.resize(start.sizeHint());
    const QImage image = start.grab().toImage();
    const BrandButton::Look look =
        BrandButton::look(BrandButton::Kind::accent, true, false, talmora::Brand::palette());
    // The stop square's middle, 20 pixels in (the padding and half the symbol).
    EXPECT_EQ(image.pixelColor(20 + 8, image.height() / 2).rgb(), look.title.rgb());
}

} // namespace
