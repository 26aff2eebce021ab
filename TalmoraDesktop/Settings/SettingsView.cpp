/*
 * Builds the tabbed settings content and keeps it in step with three outside sources: the
 * navigation's selected tab, the account context's generation and the application palette. The
 * constructor builds the first set of pages before it connects any signal, because the handlers
 * use m_tabs without a null check. Model signals lead to a queued generation check, which swaps
 * the whole tab widget when the generation differs. Tab positions and SettingsTab values are cast
 * to one another, so allSettingsTabs has to list the tabs in the order of their values.
 */
#include "Settings/SettingsView.h"

#include "Brand/SettingsKit.h"
#include "Brand/Symbol.h"
#include "Brand/TypeScale.h"
#include "GeneralSettings/GeneralSettingsView.h"
#include "Model/AppModel.h"
#include "Navigation/Navigation.h"
#include "Settings/AccountView.h"
#include "Settings/PersonalizationView.h"
#include "Shared/SharedStore.h"
#include "Store/AccountDataStore.h"
#include "Styles/StylesView.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// The symbol of each tab: a gear, a closed book, a letter and a person in a circle.
QString symbolName(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return u"gearshape"_s;
    case SettingsTab::words:
        return u"text.book.closed"_s;
    case SettingsTab::styles:
        return u"textformat"_s;
    case SettingsTab::account:
        // The account case leaves the switch for the return below it, so the function also has a
        // result after the switch.
        break;
    }
    return u"person.crop.circle"_s;
}

} // namespace

SettingsView::SettingsView(AppModel &model, Navigation &nav, Shortcuts *shortcuts, QWidget *parent)
    : QWidget(parent), m_model(model), m_nav(nav), m_shortcuts(shortcuts),
      m_layout(new QVBoxLayout(this))
{
    setObjectName(u"mac.settings"_s);
    setFixedSize(width, height);
    m_layout->setContentsMargins(12, 12, 12, 12);
    SettingsKit::applyAppearance(this);
    rebuildPages();

    connect(&m_nav, &Navigation::settingsTabChanged, this, &SettingsView::settingsTabChanged);
    // The account changes with these; the check runs after the change has settled, never
    // inside a page's own call.
    for (const auto signal : {&AppModel::sessionChanged, &AppModel::entriesChanged,
                              &AppModel::snippetsChanged, &AppModel::historyChanged})
        connect(&m_model, signal, this, &SettingsView::checkGeneration, Qt::QueuedConnection);
    // Palette changes are delivered to the application object, so the filter sits there rather
    // than on this widget.
    qApp->installEventFilter(this);
}

QString SettingsView::title(SettingsTab tab)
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

QIcon SettingsView::icon(SettingsTab tab)
{
    // The ink colour is read at the time of the call, so an icon made earlier keeps its old colour
    // until it is replaced.
    return Symbol::icon(symbolName(tab), Brand::palette().ink);
}

QWidget *SettingsView::page(SettingsTab tab) const
{
    return m_tabs->widget(int(tab));
}

// A new generation makes every page new; the tab shown stays the navigation's.
void SettingsView::rebuildPages()
{
    m_generation = m_model.store()->accountData().currentContext().generation;
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(u"mac.settings.tabs"_s);
    tabs->setDocumentMode(true);
    for (const SettingsTab tab : allSettingsTabs)
        tabs->addTab(makePage(tab), icon(tab), Brand::literalAmpersands(title(tab)));
    // The selection is restored before the signal is connected. Adding the first tab to an empty
    // QTabWidget makes index 0 current, and an earlier connection would write that tab over the
    // navigation's choice.
    tabs->setCurrentIndex(int(m_nav.settingsTab()));
    connect(tabs, &QTabWidget::currentChanged, this,
            [this](int index) { m_nav.setSettingsTab(allSettingsTabs.at(std::size_t(index))); });
    if (m_tabs) {
        // The layout holds the tab view alone; removing it frees its layout item.
        m_layout->removeWidget(m_tabs);
        m_layout->addWidget(tabs);
        m_tabs->hide();
        // Deletion waits for the event loop, so the old pages still exist while this function
        // finishes.
        m_tabs->deleteLater();
    } else {
        m_layout->addWidget(tabs);
    }
    tabs->show();
    m_tabs = tabs;
    SettingsKit::applyAppearance(this);
}

void SettingsView::checkGeneration()
{
    // One account change can queue several checks. The first that finds a new generation rebuilds
    // and stores it; the rest then compare equal and do nothing.
    if (m_model.store()->accountData().currentContext().generation != m_generation)
        rebuildPages();
}

// Every change of the tab, from the tab bar or from code, stops a running operation.
void SettingsView::settingsTabChanged(SettingsTab tab)
{
    // After a click on the tab bar this index is already current, so Qt emits no second
    // currentChanged.
    m_tabs->setCurrentIndex(int(tab));
    m_model.cancelRunningOperation();
}

bool SettingsView::eventFilter(QObject *watched, QEvent *event)
{
    // An application-wide filter sees the events of other objects too, hence the test for qApp
    // itself.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        SettingsKit::applyAppearance(this);
        for (const SettingsTab tab : allSettingsTabs)
            m_tabs->setTabIcon(int(tab), icon(tab));
    }
    return QWidget::eventFilter(watched, event);
}

// Pages are made without a parent; addTab gives them to the tab widget, so they are deleted with
// it.
QWidget *SettingsView::makePage(SettingsTab tab)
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

QWidget *SettingsView::makeGeneralPage()
{
    if (m_shortcuts)
        return new GeneralSettingsView(m_model, *m_shortcuts,
                                       GeneralSettingsView::Environment::live());
    return placeholderPage(SettingsTab::general);
}

QWidget *SettingsView::makeStylesPage()
{
    return new StylesView(m_model);
}

QWidget *SettingsView::placeholderPage(SettingsTab tab)
{
    auto *page = new QWidget;
    page->setObjectName(u"mac.settings.placeholder."_s + tab.toRaw());
    auto *layout = new QVBoxLayout(page);
    // For the general tab the text reads "general settings are on their way."
    auto *text =
        SettingsKit::label(title(tab) + u" settings are on their way."_s,
                           TypeScale::font(TypeScale::body), SettingsKit::Tone::muted, page);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    return page;
}

} // namespace talmora
