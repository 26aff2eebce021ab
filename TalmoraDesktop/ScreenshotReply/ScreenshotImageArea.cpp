/*
 * Shows either a scaled picture or a framed text, chosen by one test, showsPreview, that the
 * height, the accessible name and the painting share. Both setters end in setImage, which renews
 * the name, the layout and the pixels together, so the three can't disagree.
 */
#include "ScreenshotReply/ScreenshotImageArea.h"

#include "Brand/Brand.h"

#include <QPainter>

namespace talmora {

ScreenshotImageArea::ScreenshotImageArea(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setImage({});
}

void ScreenshotImageArea::setImage(const QImage &image)
{
    m_image = image;
    setAccessibleName(showsPreview() ? QString(previewName) : frameText());
    // The height depends on the picture, so the parent layout has to ask for it again.
    updateGeometry();
    update();
}

void ScreenshotImageArea::setReading(bool reading)
{
    m_reading = reading;
    setImage(m_image);
}

QString ScreenshotImageArea::frameText() const
{
    return m_reading ? readingText.toString() : QString(dropText);
}

QSize ScreenshotImageArea::sizeHint() const
{
    // This is the page's width of 610 less its padding of 22 on both sides.
    const int width = 566;
    return {width, heightForWidth(width)};
}

int ScreenshotImageArea::heightForWidth(int width) const
{
    return showsPreview() ? previewSize(width).height() : dropZoneHeight;
}

QSize ScreenshotImageArea::previewSize(int width) const
{
    // With a width of 566, a 1920 by 1080 picture becomes 391 by 220, held by the height, and a
    // 1200 by 200 one becomes 566 by 94, held by the width. Small pictures are scaled up as well.
    return m_image.size().scaled(QSize(width, previewHeight), Qt::KeepAspectRatio);
}

void ScreenshotImageArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (showsPreview()) {
        QRect target(QPoint(), previewSize(width()));
        target.moveCenter(rect().center());
        painter.drawImage(target, m_image);
        return;
    }
    const Brand::Palette colours = Brand::palette();
    // Half a pixel inwards, the 1 wide line lies wholly inside the widget instead of being cut at
    // its edge.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(Brand::cardShape(frame), colours.surface);
    painter.setPen(QPen(colours.hairline, 1));
    painter.drawPath(Brand::cardShape(frame));
    painter.setPen(colours.secondaryText);
    painter.drawText(rect(), Qt::AlignCenter, frameText());
}

} // namespace talmora
