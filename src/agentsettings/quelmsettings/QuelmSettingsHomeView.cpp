/*
 * Builds the settings home: a navigation title, a centred tab bar whose tabs follow kTabs, and
 * below them the view of the selected tab. Changes from the bar and calls to setTab both end in
 * setTab, which keeps the bar's index and m_tab in step and replaces the single content view with
 * a new one for the chosen tab.
 */
#include "agentsettings/quelmsettings/QuelmSettingsHomeView.h"

#include "agentsettings/quelmsettings/AgentSettingsView.h"
#include "agentsettings/quelmsettings/LibraryView.h"
#include "agentsettings/quelmsettings/ToolsView.h"
#include "ui/NavigationTitle.h"
#include "ui/DiscardWidget.h"

#include <QHBoxLayout>
#include <QTabBar>
#include <QVBoxLayout>

namespace quelm {

namespace {
// Sets the bar's tab order: index i of the bar means kTabs.at(i). A new tab goes here and into the
// switches below.
const QList<QuelmSettingsHomeView::Tab> kTabs{QuelmSettingsHomeView::Tab::agent,
                                              QuelmSettingsHomeView::Tab::library,
                                              QuelmSettingsHomeView::Tab::tools};
}

QString QuelmSettingsHomeView::rawValue(Tab tab) {
    switch (tab) {
    case Tab::agent:
        return QStringLiteral("agent");
    case Tab::library:
        return QStringLiteral("library");
    case Tab::tools:
        return QStringLiteral("tools");
    }
    return {};
}

QString QuelmSettingsHomeView::title(Tab tab) {
    switch (tab) {
    case Tab::agent:
        return tr("Agent");
    case Tab::library:
        return tr("Library");
    case Tab::tools:
        return tr("Tools");
    }
    return {};
}

QuelmSettingsHomeView::QuelmSettingsHomeView(QuelmSettingsStore* store, const SessionStatus& session, Tab tab,
                                             QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_session(session)
    , m_tab(tab) {
    setObjectName(QStringLiteral("quelmSettingsHome"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(makeNavigationTitle(tr("Quelm"), this));
    auto* bar = new QWidget(this);
    auto* barLine = new QHBoxLayout(bar);
    barLine->setContentsMargins(16, 8, 16, 8);
    m_tabs = new QTabBar(bar);
    m_tabs->setObjectName(QStringLiteral("quelmSettingsTabs"));
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    for (const Tab t : kTabs) {
        m_tabs->addTab(title(t));
    }
    barLine->addStretch(1);
    barLine->addWidget(m_tabs);
    barLine->addStretch(1);
    m_column->addWidget(bar);
    // The signal is connected only after this, so setting the first index runs no handler; setTab
    // below builds the first view.
    m_tabs->setCurrentIndex(int(kTabs.indexOf(m_tab)));
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < kTabs.size()) {
            setTab(kTabs.at(index));
        }
    });
    setTab(m_tab);
}

void QuelmSettingsHomeView::setTab(Tab tab) {
    // The constructor's call has m_view null, so it builds the view even though the tab is
    // unchanged.
    if (tab == m_tab && m_view) {
        return;
    }
    // Set before the bar moves. setCurrentIndex raises currentChanged, which calls setTab again
    // with this tab. m_tab is already equal and the old view still exists, so that call returns at
    // once.
    m_tab = tab;
    m_tabs->setCurrentIndex(int(kTabs.indexOf(tab)));
    discardWidget(m_view);
    switch (tab) {
    case Tab::agent:
        m_view = new AgentSettingsView(m_store, m_session, this);
        break;
    case Tab::library:
        m_view = new LibraryView(m_store, this);
        break;
    case Tab::tools:
        m_view = new ToolsView(m_store, this);
        break;
    }
    m_column->addWidget(m_view, 1);
    m_view->show();
}

} // namespace quelm
