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
    // The first control of the screen that Tab reaches, else the sidebar.
    void focusFirstControl(QWidget* screen);

    AppState& m_state;
    const ScreenRegistry& m_screens;
    QSplitter* m_splitter;
    SidebarNav* m_sidebar;
    QPointer<QWidget> m_detail;
    QVariantAnimation* m_sidebarAnimation;
    std::optional<CancelToken> m_profileLoad;
};

} // namespace quelm
