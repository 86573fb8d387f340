// The tray icon's compact window, its content: the chat screen or the sign-in pages.
#pragma once

#include <QPointer>
#include <QWidget>

namespace quelm {

class AppState;
class BootstrapTask;
class ScreenRegistry;

// The compact window's content: the chat screen while signed in, otherwise the same
// spinner, sign-in screen or error as the main window. Showing it starts the start-up
// sign-in (a second start returns at once; a start-up cancelled elsewhere starts again).
class MenuBarRoot : public QWidget {
    Q_OBJECT
public:
    MenuBarRoot(AppState& state, const ScreenRegistry& screens, QWidget* parent = nullptr);

    QWidget* currentPage() const { return m_current; }

    // At least 380 × 480; a page that needs more (the sign-in screen) widens the window
    // instead of being cut.
    QSize minimumSizeHint() const override;
    bool showsChat() const { return m_showsChat; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();

    AppState& m_state;
    const ScreenRegistry& m_screens;
    QPointer<QWidget> m_current;
    bool m_showsChat = false;
    bool m_built = false;
    BootstrapTask* m_bootstrap;
};

} // namespace quelm
