#pragma once

#include "shell/panels/SpotlightPanel.h"

#include <QObject>
#include <QPointer>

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

    void show();
    void hide();

    SpotlightPanel* panel() const { return m_panel; }
    SearchPaletteView* view() const { return m_view; }

signals:
    // The panel has been made (the application gives it its commands).
    void panelMade(QWidget* panel);
    // A conversation was chosen: the main window is to come up, where it shows (the palette may
    // have been called up while the main window was closed).
    void openInMainWindowRequested();

private:
    void makePanel();
    void position();

    QPointer<AppState> m_state;
    QPointer<SpotlightPanel> m_panel;
    SearchPaletteView* m_view = nullptr;
};

} // namespace quelm
