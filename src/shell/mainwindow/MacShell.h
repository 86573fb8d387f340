// The main window's signed-in page: the sidebar beside the selected section's screen.
#pragma once

#include "core/CancelToken.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QSplitter;
class QVariantAnimation;

namespace quelm {

class AppState;
class PersistedFlag;
class ScreenRegistry;
class SidebarNav;

// The signed-in main window: the sidebar beside the selected section's screen. The detail
// is rebuilt whenever the section changes, so a section always opens at its root screen.
// However the section is entered (its row, a command key, a button of another window), the
// keyboard arrives at the section's row in the sidebar, the chat's at its composer, never at a
// control of the screen: a screen's first control may sign out, switch or delete, and one
// Space would press it. The row draws its ring; Tab goes on from it into the screen.
class MacShell : public QWidget {
    Q_OBJECT
public:
    // sidebarCollapsed: the persisted sidebar flag, or null when this window has none.
    MacShell(AppState& state, const ScreenRegistry& screens, PersistedFlag* sidebarCollapsed = nullptr,
             QWidget* parent = nullptr);
    ~MacShell() override;

    SidebarNav* sidebar() const { return m_sidebar; }
    QWidget* detail() const { return m_detail; }
    QSplitter* splitter() const { return m_splitter; }

    static constexpr int kSidebarMin = 200;
    static constexpr int kSidebarIdeal = 220;
    static constexpr int kSidebarMax = 280;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuildDetail();
    void applySidebar(bool collapsed, bool animated);
    void cancelProfileLoad();
    // Where the keyboard enters a section: its row in the sidebar; the chat's history when
    // the composer cannot take it; the screen itself while the sidebar is hidden.
    void focusEntrance();

    AppState& m_state;
    const ScreenRegistry& m_screens;
    QSplitter* m_splitter;
    SidebarNav* m_sidebar;
    QPointer<QWidget> m_detail;
    QVariantAnimation* m_sidebarAnimation;
    std::optional<CancelToken> m_profileLoad;
};

} // namespace quelm
