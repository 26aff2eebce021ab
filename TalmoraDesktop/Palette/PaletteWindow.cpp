/*
 * Hosts a palette and its view in a window that stays on top, replacing both for each transform
 * session. Construction leaves the window empty, so palette() and view() are null until renew()
 * has run.
 */
#include "Palette/PaletteWindow.h"

#include "Model/AppModel.h"
#include "Palette/TransformPaletteView.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

PaletteWindow::PaletteWindow(AppModel &model, TransformPalette::Environment environment,
                             bool reduceMotion, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_model(model),
      m_environment(std::move(environment)), m_reduceMotion(reduceMotion)
{
    setObjectName(u"mac.transform.window"_s);
    setWindowTitle(u"rewrite"_s);
    setMinimumSize(smallestSize);
    resize(initialSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without a primary screen the window keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), initialSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

PaletteWindow::~PaletteWindow()
{
    // The view reads the palette until it goes.
    delete m_view;
}

void PaletteWindow::renew()
{
    // The view goes first because it refers to the palette that the assignment below destroys. The
    // environment is copied into the new palette, so it stays usable for the next renewal.
    delete m_view;
    m_view = nullptr;
    m_palette = std::make_unique<TransformPalette>(m_model, m_environment);
    m_sessionID = m_model.transformSessionID();
    m_view = new TransformPaletteView(*m_palette, m_reduceMotion, this);
    layout()->addWidget(m_view);
}

void PaletteWindow::closeEvent(QCloseEvent *event)
{
    // Accepting hides the window before closed() is emitted, so listeners find it already hidden.
    event->accept();
    Q_EMIT closed();
}

} // namespace talmora
