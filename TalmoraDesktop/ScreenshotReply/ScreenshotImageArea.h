#pragma once

#include <QImage>
#include <QWidget>

namespace talmora {

// The page's image area: the preview of the chosen screenshot, scaled to fit the full width
// and at most 220 high, or, without a picture, the drop zone's rounded frame with its text; while
// an image is being read, the frame says so.
class ScreenshotImageArea : public QWidget
{
    Q_OBJECT

public:
    static constexpr int previewHeight = 220;
    static constexpr int dropZoneHeight = 100;
    static constexpr QLatin1StringView dropText{"drop a screenshot here"};
    static constexpr QLatin1StringView previewName{"selected screenshot preview"};
    static constexpr QStringView readingText{u"reading the image…"};

    explicit ScreenshotImageArea(QWidget *parent = nullptr);

    // A null image shows the drop zone.
    void setImage(const QImage &image);
    void setReading(bool reading);
    bool showsPreview() const { return !m_reading && !m_image.isNull(); }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize previewSize(int width) const;

    QString frameText() const;

    QImage m_image;
    bool m_reading = false;
};

} // namespace talmora
