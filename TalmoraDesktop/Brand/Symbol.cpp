/*
 * Turns a symbol name into a one-colour picture and puts it on screen through an icon, a passive
 * view or a button. All three routes end in Symbol::pixmap, which looks in the application-wide
 * pixmap cache first and on a miss takes the shape from the icon theme or an SVG resource, then
 * tints it. The table of rows decides which names are known and which theme icons stand for them.
 * Symbol::paint adds the centring and the painter's pixel ratio on top.
 */
#include "Brand/Symbol.h"

#include "Brand/Brand.h"
#include "Views/AccessibleDecoration.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <array>
#include <mutex>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// A row ties one symbol name to at most two theme icons. Slots left out of the initialiser are
// empty views, which the loops over themeNames skip, so a row may give none, one or two.
struct SymbolRow
{
    QLatin1StringView name;
    // Freedesktop names, best first; empty ones unused. Only the one-colour ("-symbolic") icons:
    // a full-colour icon given one colour is a blot. Names without a theme icon of their meaning
    // show the kit's own drawing alone; no two formats share a theme icon.
    std::array<QLatin1StringView, 2> themeNames;
};

// Every symbol the windows draw. Each has its drawing in the resources under its own name.
constexpr SymbolRow kSymbolRows[] = {
    {"arrow.down.right.and.arrow.up.left"_L1, {"view-restore-symbolic"_L1}},
    {"arrow.uturn.backward"_L1, {"edit-undo-symbolic"_L1}},
    {"briefcase"_L1, {"applications-office-symbolic"_L1}},
    {"bubble.left"_L1, {}},
    {"character.bubble"_L1, {}},
    {"checklist"_L1, {}},
    {"checkmark"_L1, {"object-select-symbolic"_L1}},
    {"checkmark.circle"_L1, {}},
    {"checkmark.circle.fill"_L1, {"emblem-ok-symbolic"_L1}},
    {"chevron.down"_L1, {"pan-down-symbolic"_L1}},
    {"chevron.left.forwardslash.chevron.right"_L1, {"text-x-script-symbolic"_L1}},
    {"circle"_L1, {}},
    {"circle.dashed"_L1, {}},
    {"clock"_L1, {"document-open-recent-symbolic"_L1, "appointment-soon-symbolic"_L1}},
    {"doc.text"_L1, {"text-x-generic-symbolic"_L1}},
    {"ellipsis.circle"_L1, {"view-more-symbolic"_L1}},
    {"envelope"_L1, {"mail-unread-symbolic"_L1}},
    {"exclamationmark.circle"_L1, {"dialog-warning-symbolic"_L1}},
    {"exclamationmark.circle.fill"_L1, {"dialog-error-symbolic"_L1}},
    {"gearshape"_L1, {"emblem-system-symbolic"_L1, "preferences-system-symbolic"_L1}},
    {"globe"_L1, {"preferences-desktop-locale-symbolic"_L1}},
    {"list.bullet"_L1, {"view-list-bullet-symbolic"_L1}},
    {"list.number"_L1, {"view-list-ordered-symbolic"_L1}},
    {"magnifyingglass"_L1, {"edit-find-symbolic"_L1, "system-search-symbolic"_L1}},
    {"message"_L1, {}},
    {"mic.fill"_L1, {"audio-input-microphone-symbolic"_L1}},
    {"note.text"_L1, {"accessories-text-editor-symbolic"_L1}},
    {"number"_L1, {}},
    {"person.crop.circle"_L1, {"avatar-default-symbolic"_L1}},
    {"quote.bubble"_L1, {}},
    {"record.circle"_L1, {"media-record-symbolic"_L1}},
    {"selection.pin.in.out"_L1, {"edit-select-all-symbolic"_L1}},
    {"slider.horizontal.3"_L1, {}},
    {"square.and.arrow.up"_L1, {"document-send-symbolic"_L1}},
    {"square.and.pencil"_L1, {"document-edit-symbolic"_L1}},
    {"stop.fill"_L1, {"media-playback-stop-symbolic"_L1}},
    {"text.alignleft"_L1, {"format-justify-left-symbolic"_L1}},
    {"text.book.closed"_L1, {"accessories-dictionary-symbolic"_L1}},
    {"text.bubble"_L1, {}},
    {"text.quote"_L1, {"insert-text-symbolic"_L1}},
    {"textformat"_L1, {"preferences-desktop-font-symbolic"_L1}},
    {"trash"_L1, {"user-trash-symbolic"_L1}},
    {"wand.and.stars"_L1, {}},
    // The tray's own marks and the meetings section: no theme icon means a waveform.
    {"waveform"_L1, {}},
    {"waveform.circle.fill"_L1, {}},
    {"xmark"_L1, {"window-close-symbolic"_L1}},
    {"xmark.circle.fill"_L1, {"edit-clear-symbolic"_L1}},
};

// Linear search by exact, case-sensitive name. The pointer goes into the constant table, so it
// stays valid for the whole run; null means the name has no row, and callers test for that.
const SymbolRow *symbolRow(const QString &name)
{
    for (const SymbolRow &row : kSymbolRows) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}

// Raised on each cache miss in Symbol::pixmap, before the row is looked up, so a miss for an
// unknown name counts too. A picture that the cache has evicted counts again when it is redrawn.
quint64 gPicturesDrawn = 0;

// The theme's icon for the row at the size, or a null image where the theme has none.
QImage themePicture(const SymbolRow &row, const QSize &pixels)
{
    // The first name that gives a non-null picture wins, so the order within the row is the order
    // of preference. An icon can exist and still have no picture at this size, hence the second
    // null check.
    for (const QLatin1StringView themeName : row.themeNames) {
        if (themeName.isEmpty())
            continue;
        const QIcon icon = QIcon::fromTheme(themeName);
        if (icon.isNull())
            continue;
        const QImage picture = icon.pixmap(pixels).toImage();
        if (!picture.isNull())
            return picture;
    }
    return {};
}

// The symbol's shape at the size in pixels: the theme's icon, or the kit's own drawing.
QImage shape(const SymbolRow &row, const QSize &pixels)
{
    // Premultiplied ARGB cleared to transparent: a new QImage holds undefined pixels, and whatever
    // the drawing leaves untouched must have zero alpha, because the tint afterwards follows the
    // alpha.
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The theme's picture may come back in another size than the one asked for, so it is stretched
    // over the whole image instead of being copied at its own size.
    if (const QImage theme = themePicture(row, pixels); !theme.isNull()) {
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), theme);
        return image;
    }
    // The resource path is built from the row's name, so a new row needs an SVG of exactly that
    // name: "trash" loads :/talmora/symbols/trash.svg.
    QSvgRenderer drawing(u":/talmora/symbols/"_s + row.name + u".svg"_s);
    drawing.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    return image;
}

// The key holds everything that changes the pixels, so anything new that affects the drawing must
// be added here or old pictures come back. The theme name makes a switch of icon theme miss the
// cache. The colour goes in with its alpha, and the size in real pixels, so 16 at ratio 2 and 32
// at ratio 1 share one entry.
QString cacheKey(const QString &name, int pixels, const QColor &colour)
{
    return u"talmora.symbol/%1/%2/%3/%4"_s.arg(name)
        .arg(pixels)
        .arg(QString::number(colour.rgba(), 16))
        .arg(QIcon::themeName());
}

// Draws the symbol in the icon's colour at whatever size and state a menu, tab or tray asks.
class SymbolIconEngine : public QIconEngine
{
public:
    // The engine keeps only the name and the colour, no pixels. Pictures are fetched again for
    // each request, so a changed palette or icon theme shows at the next painting.
    SymbolIconEngine(const QString &name, const QColor &colour) : m_name(name), m_colour(colour) {}

    // QIcon asks for a clone when a shared icon has to detach, and the new engine then belongs to
    // the copy.
    QIconEngine *clone() const override { return new SymbolIconEngine(m_name, m_colour); }
    QString key() const override { return u"talmora.symbol"_s; }

    // The sizes a tray asks for when it copies the icon's pixmaps.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    }

    // Symbols are square, so the shorter side decides: a request for 24 by 16 gives 16 by 16.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return Symbol::pixmap(m_name, std::min(size.width(), size.height()), colour(mode), scale);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        Symbol::paint(*painter, m_name, rect, colour(mode));
    }

private:
    // Disabled and selected states take the palette's colours even when the icon was given its
    // own, so the symbol matches the text beside it. The given colour counts only in the other
    // modes; an invalid one means the palette's window text. The palette is read anew on each
    // call.
    QColor colour(QIcon::Mode mode) const
    {
        const QPalette palette = QGuiApplication::palette();
        if (mode == QIcon::Disabled)
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        if (mode == QIcon::Selected)
            return palette.color(QPalette::HighlightedText);
        return m_colour.isValid() ? m_colour : palette.color(QPalette::WindowText);
    }

    QString m_name;
    QColor m_colour;
};

} // namespace

namespace Symbol {

QStringList names()
{
    QStringList names;
    for (const SymbolRow &row : kSymbolRows)
        names.append(row.name);
    return names;
}

bool isKnown(const QString &name)
{
    return symbolRow(name) != nullptr;
}

QStringList themeNames(const QString &name)
{
    QStringList names;
    if (const SymbolRow *row = symbolRow(name)) {
        for (const QLatin1StringView themeName : row->themeNames) {
            if (!themeName.isEmpty())
                names.append(themeName);
        }
    }
    return names;
}

QPixmap pixmap(const QString &name, int size, const QColor &colour, double devicePixelRatio)
{
    // The picture is made in real pixels: size 16 at a ratio of 1.5 gives 24. The lower bound of 1
    // keeps a zero size from producing a null image.
    const int pixels = std::max(1, qRound(size * devicePixelRatio));
    const QString key = cacheKey(name, pixels, colour);
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        ++gPicturesDrawn;
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // An unknown name leaves the image transparent, and that empty picture is cached like the
        // others.
        if (const SymbolRow *row = symbolRow(name)) {
            image = shape(*row, image.size());
            // The theme's icon and the drawing keep only their shape: the kit gives the colour.
            QPainter tint(&image);
            // SourceIn replaces the colour and multiplies by the alpha already there, so an edge
            // pixel covered by half becomes the given colour at half opacity.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(image.rect(), colour);
        }
        picture = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(key, picture);
    }
    // Set after the lookup, on this copy, because the key leaves the ratio out: the same cached 32
    // pixels may be wanted as 16 at ratio 2 or as 32 at ratio 1.
    picture.setDevicePixelRatio(devicePixelRatio);
    return picture;
}

void paint(QPainter &painter, const QString &name, const QRectF &rect, const QColor &colour)
{
    // The shorter side gives the square and the rest is split evenly: in a rectangle 30 wide and
    // 20 high the symbol is 20 square and starts 5 from the left. An empty rectangle draws
    // nothing.
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap picture = pixmap(name, qRound(side), colour, ratio);
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source rectangle is in the picture's real pixels, the target in the painter's units. The
    // picture was made for a rounded side, so a side of 15.6 takes the picture for 16 and scales
    // it slightly.
    painter.drawPixmap(square, picture, QRectF(picture.rect()));
    painter.restore();
}

QIcon icon(const QString &name, const QColor &colour)
{
    // QIcon takes ownership of the engine and deletes it with its last copy.
    return QIcon(new SymbolIconEngine(name, colour));
}

quint64 picturesDrawn()
{
    return gPicturesDrawn;
}

} // namespace Symbol

SymbolView::SymbolView(const QString &symbol, int size, const QColor &colour, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_colour(colour)
{
    // The registration is for the class, not for one view, so the flag lets only the first view
    // built make it.
    static std::once_flag decoration;
    std::call_once(decoration, [] { treatAsDecoration(SymbolView::staticMetaObject); });
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(size, size);
}

void SymbolView::setSymbol(const QString &symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

void SymbolView::setColour(const QColor &colour)
{
    if (m_colour == colour)
        return;
    m_colour = colour;
    update();
}

void SymbolView::setRotation(double degrees)
{
    m_rotation = degrees;
    update();
}

QSize SymbolView::sizeHint() const
{
    // The hint follows the view once it has been made wider than its symbol: a 16-pixel symbol in
    // a view 24 wide reports 24 by 16.
    return {std::max(m_size, width()), m_size};
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_rotation != 0) {
        // Moves the origin to the centre, turns, and moves it back; without the two shifts the
        // symbol would swing around the top left corner.
        painter.translate(QRectF(rect()).center());
        painter.rotate(m_rotation);
        painter.translate(-QRectF(rect()).center());
    }
    const QRectF glyph(QPointF(0, 0), QSizeF(m_size, m_size));
    Symbol::paint(painter, m_symbol, glyph.translated(QRectF(rect()).center() - glyph.center()),
                  m_colour);
}

// The colour is not among the arguments: m_colour is an invalid QColor until setColour gives one.
// The whole frame takes clicks, not just the symbol inside it.
SymbolButton::SymbolButton(const QString &symbol, int size, int frame,
                           const QString &accessibleName, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_size(size), m_frame(frame)
{
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(m_frame, m_frame);
}

void SymbolButton::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

QSize SymbolButton::sizeHint() const
{
    return {m_frame, m_frame};
}

// While pressed, the symbol is drawn with its brightness divided by 1.3. The focus ring is painted
// last, over the symbol, and runs around the frame.
void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF glyph(QPointF(0, 0), QSizeF(m_size, m_size));
    Symbol::paint(painter, m_symbol, glyph.translated(QRectF(rect()).center() - glyph.center()),
                  isDown() ? m_colour.darker(130) : m_colour);
    Brand::paintFocusRing(painter, *this, rect());
}

} // namespace talmora
