/*
 * Lays out the rewrite at a fixed width, lets it grow to maxHeight and scrolls it beyond that.
 * refresh() sets the text, measures it, fixes the sizes and leaves the positioning to a later turn
 * of the event loop. That deferred call and the scroll bar's signals meet in follow(), which hands
 * the position to the controller and repaints the fade.
 */
#include "QuickPanel/QuickPreviewText.h"

#include "Brand/TypeScale.h"
#include "Model/AppModel.h"
#include "QuickPanel/QuickPieces.h"
#include "QuickPanel/QuickStageParts.h"
#include "QuickPanel/QuickTransformController.h"

#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// Used both to measure the text and to size m_inner, so the measured height matches the real
// wrapping. Side margins of 14 leave 312 pixels for the text.
constexpr int previewWidth = 340;

// The fade at the bottom: the card's ink over the last 22 % while more text follows.
class PreviewFade : public QWidget
{
public:
    // A child of the scroll area, not of its viewport or content, so the fade stays put while the
    // text moves.
    explicit PreviewFade(QScrollArea *scroll) : QWidget(scroll), m_scroll(scroll)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool atEnd() const
    {
        const QScrollBar *bar = m_scroll->verticalScrollBar();
        // One pixel of tolerance: with a maximum of 60, both 59 and 60 count as the end. When all
        // the text fits, the maximum is 0 and no fade is drawn.
        return bar->value() >= bar->maximum() - 1;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (atEnd())
            return;
        QPainter painter(this);
        QLinearGradient gradient(0, height() * 0.78, 0, height());
        QColor clear = QuickKit::ink();
        // The ink at zero alpha rather than Qt::transparent, which is black, keeps the hue the
        // same along the gradient.
        clear.setAlpha(0);
        gradient.setColorAt(0, clear);
        gradient.setColorAt(1, QuickKit::ink());
        painter.fillRect(QRectF(0, height() * 0.78, width(), height() * 0.22), gradient);
    }

private:
    QScrollArea *m_scroll;
};

} // namespace

// The initialisers depend on the order of the members in the class: m_inner before m_padded, and
// m_scroll before m_fade.
QuickPreviewText::QuickPreviewText(QuickTransformController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller),
      m_body(QuickStageParts::text(TypeScale::font(TypeScale::body), QuickKit::paper(), 2)),
      m_inner(new QWidget), m_padded(new QVBoxLayout(m_inner)), m_scroll(new QScrollArea),
      m_fade(new PreviewFade(m_scroll)), m_column(new QVBoxLayout(this))
{
    m_padded->setContentsMargins(14, 12, 14, 12);
    // Aligned, a text takes its height for its width; otherwise a layout holds it to its size
    // hint, one line.
    m_padded->addWidget(m_body, 0, Qt::AlignTop);
    m_scroll->setObjectName(u"mac.quick.preview"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_inner->setAutoFillBackground(false);
    // The scroll area takes ownership of m_inner and, not being set resizable, leaves it at the
    // size refresh() gives it.
    m_scroll->setWidget(m_inner);
    QPalette clear = m_scroll->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    m_scroll->setPalette(clear);
    m_scroll->viewport()->setPalette(clear);
    m_inner->setPalette(clear);
    m_scroll->setStyleSheet(u"QScrollBar:vertical{background:transparent;width:6px;margin:2px;}"
                            "QScrollBar::handle:vertical{background:rgba(255,255,255,60);"
                            "border-radius:2px;min-height:20px;}"
                            "QScrollBar::add-line,QScrollBar::sub-line{height:0;}"_s);
    m_fade->setObjectName(u"mac.quick.fade"_s);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &QuickPreviewText::follow);
    // The range can change while the value stays, which still alters the scroll limit and whether
    // the fade shows.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &QuickPreviewText::follow);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_scroll);
}

void QuickPreviewText::follow()
{
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    m_controller.setScroll({double(bar->value()), double(std::max(bar->maximum(), 0))});
    // Inside the card's hairline border, which the fade's ink would otherwise cut at its sides.
    m_fade->setGeometry(m_scroll->rect().marginsRemoved({1, 0, 1, 0}));
    m_fade->update();
}

void QuickPreviewText::refresh(const QString &text)
{
    const std::optional<QUuid> &operation = m_controller.model().transformOperationID();
    // m_previewed makes the first call fresh even when there is no operation id, which would
    // otherwise equal the empty m_operation.
    const bool fresh = !m_previewed || m_operation != operation;
    // Compared before showText() replaces the old text.
    const bool changed = text != m_body->text();
    m_previewed = true;
    m_operation = operation;
    m_body->showText(text);
    // The text's own height for the card's width: the scroll area never squeezes it.
    const int height = m_padded->totalHeightForWidth(previewWidth);
    // A total height of 250 gives content of 250 in an area of 190, so 60 pixels are left to
    // scroll, and the column adds 10 pixels below.
    m_inner->setFixedSize(previewWidth, height);
    m_scroll->setFixedHeight(std::min(height, maxHeight));
    m_column->setContentsMargins(0, 0, 0, height > maxHeight ? 10 : 0);
    // Another operation's rewrite starts at its top; the same one keeps its place.
    if (fresh)
        m_controller.setScroll({});
    // Deferred so that the new sizes can reach the scroll bar's range first. With this as context,
    // the call is dropped if the widget is destroyed before then.
    if (fresh || changed)
        QTimer::singleShot(0, this, [this, fresh] {
            if (fresh)
                m_scroll->verticalScrollBar()->setValue(0);
            // Called directly because setValue(0) emits nothing when the bar already stands at 0.
            follow();
        });
}

} // namespace talmora
