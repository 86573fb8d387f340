#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QTabBar;
class QVBoxLayout;

namespace quelm {

class AppState;

// The root screen of the agent configuration: the Agent, Library and Tools tabs. A tab's view
// exists only while the tab is selected, so selecting it again loads it afresh.
class QuelmSettingsHomeView : public QWidget {
    Q_OBJECT
public:
    enum class Tab { agent, library, tools };
    static QString rawValue(Tab tab);
    static QString title(Tab tab);

    QuelmSettingsHomeView(AppState& state, Tab tab, QWidget* parent = nullptr);

    Tab tab() const { return m_tab; }
    void setTab(Tab tab);

private:
    AppState& m_state;
    Tab m_tab;
    QTabBar* m_tabs;
    QVBoxLayout* m_column;
    QWidget* m_view = nullptr;
};

} // namespace quelm
