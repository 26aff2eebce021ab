#pragma once

#include "ModelTestEnvironment.h"

#include "Brand/Brand.h"
#include "support/WindowPictures.h"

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

// Draws a view in the light and the dark appearance and checks what a user would see wrong
// there: a text cut short, a text too faint on its background. scripts/pictures keeps the
// pictures, also at the minimum size, under <pictures>/settings to look at. The view is made
// for each appearance, as the window makes its pages in the appearance of the moment.
template <typename Make> void renderBothAppearances(const QString &name, Make make)
{
    const QPalette original = QApplication::palette();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(name.toStdString() + (dark ? " dark" : " light"));
        QApplication::setPalette(appearance(dark));
        std::unique_ptr<QWidget> view = make();
        view->show();
        const QString appearanceName = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        const QImage image = drawnImage(*view, Brand::palette().canvas);
        EXPECT_EQ(cutTexts(*view), QStringList());
        EXPECT_EQ(faintTexts(*view, image), QStringList());
        keepPicture(image, QStringLiteral("settings"), name + appearanceName);
        // At its minimum size for a person to look at: a page alone may shrink to nothing.
        view->resize(view->minimumSizeHint().expandedTo(view->minimumSize()));
        keepPicture(drawnImage(*view, Brand::palette().canvas), QStringLiteral("settings"),
                    name + appearanceName + QStringLiteral("-minimum"));
    }
    QApplication::setPalette(original);
}

} // namespace talmora::test
