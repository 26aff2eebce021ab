/*
 * Builds the settings tabs and keeps them in step with the navigation, the account data's
 * generation and the application's palette. A clicked tab is passed to the navigation, whose
 * signal comes back to select the tab and cancel the running operation, so clicks and code share
 * one path. When the generation differs from the one the pages were built for, the whole tab
 * widget is replaced. Tabs are found by the enum's integer value, so allSettingsTabs must keep
 * that order.
 */
#include "Settings/MacSettingsView.h"

#include "Brand/SettingsKit.h"
#include "Brand/TypeScale.h"
#include "GeneralSettings/GeneralSettingsView.h"
#include "Model/MacModel.h"
#include "Navigation/MacNav.h"
#include "Settings/AccountView.h"
#include "Settings/PersonalizationView.h"
#include "Shared/SharedStore.h"
#include "Store/AccountDataStore.h"
#include "Styles/MacStylesView.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// The freedesktop icon closest to each tab's symbol.
QString themeIconName(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return u"preferences-system"_s;
    case SettingsTab::words:
        return u"accessories-dictionary"_s;
    case SettingsTab::styles:
        return u"preferences-desktop-font"_s;
    case SettingsTab::account:
        // The account tab leaves the switch for the final return. With no default case, the
        // compiler can warn when a new tab is not handled.
        break;
    }
    return u"avatar-default"_s;
}

// A drawn stand-in for the tab's symbol, for desktops whose icon theme lacks it: a gear, a
// closed book, a letter and a person in a circle.
QPixmap drawnSymbol(SettingsTab tab)
{
    constexpr int side = 32;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ink is fixed into the pixels here, so a palette change needs a new drawing.
    const QColor ink = MacBrand::palette().ink;
    painter.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (tab) {
    case SettingsTab::general:
        for (int spoke = 0; spoke < 8; ++spoke) {
            painter.save();
            // With the origin at the centre, each turn goes about the gear's middle. Eight steps
            // of 45 degrees close the circle, and each tooth runs from radius 9 to 13, just
            // outside the 8.5 ring.
            painter.translate(16, 16);
            painter.rotate(spoke * 45);
            painter.drawLine(QPointF(0, -9), QPointF(0, -13));
            painter.restore();
        }
        painter.drawEllipse(QPointF(16, 16), 8.5, 8.5);
        painter.drawEllipse(QPointF(16, 16), 3.5, 3.5);
        break;
    case SettingsTab::words:
        painter.drawRoundedRect(QRectF(7, 4, 18, 24), 2.5, 2.5);
        painter.drawLine(QPointF(11, 4), QPointF(11, 28));
        painter.drawLine(QPointF(14, 10), QPointF(21, 10));
        break;
    case SettingsTab::styles: {
        QFont font = QApplication::font();
        font.setPixelSize(24);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, u"A"_s);
        break;
    }
    case SettingsTab::account:
        painter.drawEllipse(QPointF(16, 16), 13, 13);
        painter.drawEllipse(QPointF(16, 13), 4.5, 4.5);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock:
        // this runs from 20 to 160 degrees, the upper curve that forms the shoulders.
        painter.drawArc(QRectF(8.5, 19, 15, 12), 20 * 16, 140 * 16);
        break;
    }
    return pixmap;
}

} // namespace

MacSettingsView::MacSettingsView(MacModel &model, MacNav &nav, MacShortcuts *shortcuts,
                                 QWidget *parent)
    : QWidget(parent), m_model(model), m_nav(nav), m_shortcuts(shortcuts), m_layout(new QVBoxLayout(this))
{
    setObjectName(u"mac.settings"_s);
    setFixedSize(width, height);
    m_layout->setContentsMargins(12, 12, 12, 12);
    SettingsKit::applyAppearance(this);
    // Must come before the connections and the event filter, whose handlers use m_tabs without a
    // null check.
    rebuildPages();

    connect(&m_nav, &MacNav::settingsTabChanged, this, &MacSettingsView::settingsTabChanged);
    // The account changes with these; the check runs after the change has settled, never
    // inside a page's own call.
    for (const auto signal : {&MacModel::sessionChanged, &MacModel::entriesChanged,
                              &MacModel::snippetsChanged, &MacModel::historyChanged})
        connect(&m_model, signal, this, &MacSettingsView::checkGeneration, Qt::QueuedConnection);
    qApp->installEventFilter(this);
}

QString MacSettingsView::title(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return u"general"_s;
    case SettingsTab::words:
        return u"words & snippets"_s;
    case SettingsTab::styles:
        return u"formats & tones"_s;
    case SettingsTab::account:
        break;
    }
    return u"account & privacy"_s;
}

QIcon MacSettingsView::icon(SettingsTab tab)
{
    // The fallback is an argument, so it is drawn on each call, even when the theme has the icon.
    return QIcon::fromTheme(themeIconName(tab), QIcon(drawnSymbol(tab)));
}

QWidget *MacSettingsView::page(SettingsTab tab) const
{
    return m_tabs->widget(int(tab));
}

// A new generation makes every page new; the tab shown stays the navigation's.
void MacSettingsView::rebuildPages()
{
    // Stored with the pages it belongs to; checkGeneration compares against it later.
    m_generation = m_model.store()->accountData().currentContext().generation;
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(u"mac.settings.tabs"_s);
    tabs->setDocumentMode(true);
    for (const SettingsTab tab : allSettingsTabs)
        tabs->addTab(makePage(tab), icon(tab), MacBrand::literalAmpersands(title(tab)));
    // Selected before the signal is connected, so showing the navigation's tab is not written back
    // to it as a user's choice.
    tabs->setCurrentIndex(int(m_nav.settingsTab()));
    connect(tabs, &QTabWidget::currentChanged, this,
            [this](int index) { m_nav.setSettingsTab(allSettingsTabs.at(std::size_t(index))); });
    if (m_tabs) {
        // The layout holds the tab view alone; removing it frees its layout item.
        m_layout->removeWidget(m_tabs);
        m_layout->addWidget(tabs);
        // The old pages live until the event loop deletes them, so they are hidden now to keep
        // them from showing beside the new ones.
        m_tabs->hide();
        m_tabs->deleteLater();
    } else {
        m_layout->addWidget(tabs);
    }
    tabs->show();
    m_tabs = tabs;
    // The new pages did not exist at the constructor's call, nor at one made for a palette change,
    // so the appearance is applied again.
    SettingsKit::applyAppearance(this);
}

void MacSettingsView::checkGeneration()
{
    // One account change may send several of the connected signals. The first check rebuilds and
    // stores the new generation, so the later ones find it equal and do nothing.
    if (m_model.store()->accountData().currentContext().generation != m_generation)
        rebuildPages();
}

// Every change of the tab, from the tab bar or from code, stops a running operation.
void MacSettingsView::settingsTabChanged(SettingsTab tab)
{
    // After a click the index is already current, so this emits no second currentChanged and the
    // round trip ends.
    m_tabs->setCurrentIndex(int(tab));
    m_model.cancelRunningOperation();
}

bool MacSettingsView::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees the events of other objects too, hence the test of
    // the watched object before the event type.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        SettingsKit::applyAppearance(this);
        for (const SettingsTab tab : allSettingsTabs)
            m_tabs->setTabIcon(int(tab), icon(tab));
    }
    return QWidget::eventFilter(watched, event);
}

// Pages are made without a parent; addTab in rebuildPages gives them to the tab widget, which
// deletes them with itself.
QWidget *MacSettingsView::makePage(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return makeGeneralPage();
    case SettingsTab::words:
        return new PersonalizationView(m_model);
    case SettingsTab::styles:
        return makeStylesPage();
    case SettingsTab::account:
        break;
    }
    return new AccountView(m_model);
}

QWidget *MacSettingsView::makeGeneralPage()
{
    // The shortcuts pointer may be null, and the general page needs a reference, so a placeholder
    // takes its place then.
    if (m_shortcuts)
        return new GeneralSettingsView(m_model, *m_shortcuts);
    return placeholderPage(SettingsTab::general);
}

QWidget *MacSettingsView::makeStylesPage()
{
    return new MacStylesView(m_model);
}

QWidget *MacSettingsView::placeholderPage(SettingsTab tab)
{
    auto *page = new QWidget;
    page->setObjectName(u"mac.settings.placeholder."_s + tab.toRaw());
    auto *layout = new QVBoxLayout(page);
    // For the general tab this reads "general settings are on their way."
    auto *text =
        SettingsKit::label(title(tab) + u" settings are on their way."_s,
                           TypeScale::font(TypeScale::body), SettingsKit::Tone::muted, page);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    return page;
}

} // namespace talmora
