#pragma once

#include "shell/panels/SpotlightPanel.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace quelm {

class AppState;
class SearchPaletteView;

// Owns the search palette's panel: made at the first showing and kept, so the query stays
// from one showing to the next. Showing again while shown moves the palette to the screen
// under the mouse and fades it in again; it never toggles.
class SearchPaletteController : public QObject {
    Q_OBJECT
public:
    explicit SearchPaletteController(QObject* parent = nullptr);
    ~SearchPaletteController() override;

    static constexpr int kWidth = 560;
    static constexpr int kHeight = 420;
    static constexpr int kMinWidth = 420;
    static constexpr int kMinHeight = 200;
    static constexpr int kTopOffset = 120;
    static constexpr int kFadeInMs = 200;
    static constexpr int kFadeOutMs = 100;

    // The main window's root hands the state over each time it is shown; until then show()
    // does nothing.
    void setState(AppState* state) { m_state = state; }
    // Called with the panel when it has been made (the application gives it its commands).
    void setPanelMade(std::function<void(QWidget*)> handler) { m_panelMade = std::move(handler); }
    // Brings up the main window, where a chosen conversation shows: the palette may have been
    // called up while the main window was closed.
    void setOpenHandler(std::function<void()> handler) { m_openHandler = std::move(handler); }

    void show();
    void hide();

    SpotlightPanel* panel() const { return m_panel; }
    SearchPaletteView* view() const { return m_view; }

private:
    void makePanel();
    void position();

    QPointer<AppState> m_state;
    QPointer<SpotlightPanel> m_panel;
    std::function<void(QWidget*)> m_panelMade;
    std::function<void()> m_openHandler;
    SearchPaletteView* m_view = nullptr;
};

} // namespace quelm
