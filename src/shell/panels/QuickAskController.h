#pragma once

#include "shell/panels/SpotlightPanel.h"

#include <QObject>
#include <QPointer>

namespace quelm {

class AppState;
class ScreenRegistry;

// Owns the quick-ask panel: made at the first showing with the content the program
// registered, kept afterwards. It sits at the bottom centre of the screen under the mouse,
// its height fitted to the content (capped by the screen) and its width the one the user
// last gave it.
class QuickAskController : public QObject {
    Q_OBJECT
public:
    explicit QuickAskController(const ScreenRegistry& screens, QObject* parent = nullptr);
    ~QuickAskController() override;

    static constexpr int kBottomOffset = 80;
    static constexpr int kTopHeadroom = 60;
    static constexpr int kDefaultWidth = 560;
    static constexpr int kMinWidth = 420;
    static constexpr int kMinHeight = 64;
    static constexpr int kFadeInMs = 250;
    static constexpr int kFadeOutMs = 120;

    // Handed over each time the main window's root is shown; until then show() does nothing.
    void setState(AppState* state) { m_state = state; }

    void show();
    void hide();
    // The hot key and the menu command: hides a visible panel, shows it otherwise.
    void toggle();

    SpotlightPanel* panel() const { return m_panel; }

    // The stored width, 560 when none or not a number.
    static double storedWidth();

    // Sets the height to the content's, capped by the screen, and places the panel at the
    // bottom centre of the screen under the mouse. Only a visible panel is fitted.
    void fitToContent();

signals:
    // The panel has been made (the application gives it its commands).
    void panelMade(QWidget* panel);
    // The conversation moves on to the main window (the quick-ask view's Open button).
    void openInMainWindowRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makePanel();
    void persistWidth();

    const ScreenRegistry& m_screens;
    QPointer<AppState> m_state;
    QPointer<SpotlightPanel> m_panel;
    bool m_fitting = false;
    bool m_fitQueued = false;
};

} // namespace quelm
