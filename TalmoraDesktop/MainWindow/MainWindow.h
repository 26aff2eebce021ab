#pragma once

#include "Draft/DraftEnvironment.h"
#include "Navigation/SettingsTab.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QMenuBar;

namespace talmora {

class AppModel;
class Navigation;
class MainRootView;
class ScreenshotReplyView;

// The main window: made once and kept for the life of the process, so that its reactions run
// from launch; closing it only hides it.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize initialSize{1040, 720};
    static constexpr QSize minimumContentSize{780, 620};

    MainWindow(AppModel &model, Navigation &nav, std::function<void(SettingsTab)> openSettings,
               DraftEnvironment draftEnvironment, QWidget *parent = nullptr);

    MainRootView &rootView() const { return *m_root; }
    // The screenshot reply page while the model shows it.
    ScreenshotReplyView *screenshotPage() const;
    // Puts the program's menu bar at the top of the window, above the content.
    void setMenuBar(QMenuBar *bar);

Q_SIGNALS:
    // The user closed the window; it is hidden and kept.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The page is the window's sheet, made afresh for each showing.
    void presentScreenshotPage();

    AppModel &m_model;
    MainRootView *m_root = nullptr;
    QPointer<ScreenshotReplyView> m_screenshotPage;
};

} // namespace talmora
