#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QTabBar;
class QVBoxLayout;

namespace quelm {

class QuelmSettingsStore;
class SessionStatus;

// The root screen of the agent configuration: the Agent, Library and Tools tabs. A tab's view
// exists only while the tab is selected, so selecting it again loads it afresh.
class QuelmSettingsHomeView : public QWidget {
    Q_OBJECT
public:
    enum class Tab { agent, library, tools };
    static QString rawValue(Tab tab);
    static QString title(Tab tab);

    // Both outlive the screen.
    QuelmSettingsHomeView(QuelmSettingsStore* store, const SessionStatus& session, Tab tab,
                          QWidget* parent = nullptr);

    Tab tab() const { return m_tab; }
    void setTab(Tab tab);

private:
    QuelmSettingsStore* m_store;
    const SessionStatus& m_session;
    Tab m_tab;
    QTabBar* m_tabs;
    QVBoxLayout* m_column;
    QWidget* m_view = nullptr;
};

} // namespace quelm
