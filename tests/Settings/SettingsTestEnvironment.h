#pragma once

#include "ModelTestEnvironment.h"

#include "Brand/MacBrand.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

namespace talmora::test {

// The desktop's palette in a light or a dark appearance, as the settings read it.
inline QPalette appearance(bool dark)
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEA));
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    return palette;
}

// The first child of that name that the user can see now.
template <typename T = QWidget> T *shown(const QWidget &root, const QString &name)
{
    for (T *child : root.findChildren<T *>(name))
        if (child->isVisibleTo(&root))
            return child;
    return nullptr;
}

// The first visible button with that text.
inline QAbstractButton *buttonTitled(const QWidget &root, const QString &title)
{
    for (QAbstractButton *button : root.findChildren<QAbstractButton *>())
        if (button->text() == title && button->isVisibleTo(&root))
            return button;
    return nullptr;
}

// Whether a visible label shows exactly that text.
inline bool showsText(const QWidget &root, const QString &text)
{
    for (const QLabel *label : root.findChildren<QLabel *>())
        if (label->text() == text && label->isVisibleTo(&root))
            return true;
    return false;
}

// Renders a view in the light and the dark appearance into PNGs under the build folder; the
// view is made for each appearance, as the window makes its pages in the appearance of the
// moment.
template <typename Make> void renderBothAppearances(const QString &name, Make make)
{
    const QString folder =
        QCoreApplication::applicationDirPath() + QStringLiteral("/settings-pages");
    QDir().mkpath(folder);
    const QPalette original = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(appearance(dark));
        std::unique_ptr<QWidget> view = make();
        view->show();
        QCoreApplication::processEvents();
        QImage image(view->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(MacBrand::palette().canvas);
        QPainter painter(&image);
        view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        EXPECT_TRUE(
            image.save(folder + u'/' + name +
                       (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
    }
    QApplication::setPalette(original);
}

} // namespace talmora::test
