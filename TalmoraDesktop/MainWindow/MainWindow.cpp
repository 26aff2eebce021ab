/*
 * Wraps the root view in a top-level window that hides instead of closing, and opens the
 * screenshot reply page over it when the model asks for it and none exists.
 */
#include "MainWindow/MainWindow.h"

#include "Brand/Brand.h"
#include "MainWindow/MainRootView.h"
#include "Model/AppModel.h"
#include "ScreenshotReply/ScreenshotReplyView.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

MainWindow::MainWindow(AppModel &model, Navigation &nav,
                       std::function<void(SettingsTab)> openSettings,
                       DraftEnvironment draftEnvironment, QWidget *parent)
    : QWidget(parent, Qt::Window), m_model(model)
{
    setObjectName(u"mac.mainWindow"_s);
    setWindowTitle(u"talmora"_s);
    QPalette background = palette();
    background.setColor(QPalette::Window, Brand::palette().canvas);
    setPalette(background);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_root = new MainRootView(model, nav, std::move(openSettings), draftEnvironment, this);
    layout->addWidget(m_root);
    setMinimumSize(minimumContentSize);
    resize(initialSize);
    connect(&m_model, &AppModel::showingScreenshotChanged, this,
            &MainWindow::presentScreenshotPage);
    // The model may have been showing a screenshot before the connection was made.
    presentScreenshotPage();
}

void MainWindow::setMenuBar(QMenuBar *bar)
{
    layout()->setMenuBar(bar);
}

ScreenshotReplyView *MainWindow::screenshotPage() const
{
    return m_screenshotPage;
}

void MainWindow::presentScreenshotPage()
{
    // A repeated signal leaves an open page alone. The QPointer empties once a finished page is
    // deleted, which lets the next showing make a new one.
    if (!m_model.showingScreenshot() || m_screenshotPage)
        return;
    auto *page = new ScreenshotReplyView(m_model, this);
    // The page closes itself when the model stops showing it.
    connect(page, &QDialog::finished, page, &QObject::deleteLater);
    m_screenshotPage = page;
    page->open();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Ignoring the event refuses the close, so the window is hidden by hand, before listeners of
    // closed() run.
    event->ignore();
    hide();
    Q_EMIT closed();
}

} // namespace talmora
