#pragma once

#include <QImage>
#include <QWidget>

namespace talmora {

// The page's image area: the preview of the chosen screenshot, scaled to fit the full width
// and at most 220 high, or, without a picture, the drop zone's rounded frame with its text.
class ScreenshotImageArea : public QWidget
{
    Q_OBJECT

public:
    static constexpr int previewHeight = 220;
    static constexpr int dropZoneHeight = 100;
    static constexpr QLatin1StringView dropText{"drop a screenshot here"};
    static constexpr QLatin1StringView previewName{"selected screenshot preview"};

    explicit ScreenshotImageArea(QWidget *parent = nullptr);

    // A null image shows the drop zone.
    void setImage(const QImage &image);
    bool showsPreview() const { return !m_image.isNull(); }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize previewSize(int width) const;

    QImage m_image;
};

} // namespace talmora
