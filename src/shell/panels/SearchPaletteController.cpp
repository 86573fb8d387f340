/*
 * Builds the palette on the first showing that has a state, then reuses the same panel and view
 * each time after. show places the panel near the top centre of the screen under the mouse, fades
 * it in and hands the keyboard to the query field; hide fades it out. The view's dismiss request,
 * the panel losing the keyboard and the panel's Escape all lead to hide.
 */
#include "shell/panels/SearchPaletteController.h"

#include "appstate/AppState.h"
#include "shell/panels/SearchPaletteView.h"
#include "shell/panels/SpotlightPanel.h"

namespace quelm {

SearchPaletteController::SearchPaletteController(QObject* parent)
    : QObject(parent) {}

SearchPaletteController::~SearchPaletteController() {
    // The view sits in the panel's layout, so it goes with the panel.
    delete m_panel;
}

void SearchPaletteController::makePanel() {
    // The view's Escape, a click on a row and Return close this palette, nothing else.
    m_view = new SearchPaletteView(*m_state);
    connect(m_view, &SearchPaletteView::dismissRequested, this, &SearchPaletteController::hide);
    connect(m_view, &SearchPaletteView::conversationOpened, this,
            &SearchPaletteController::openInMainWindowRequested);
    m_panel = new SpotlightPanel(m_view);
    m_panel->setObjectName(QStringLiteral("searchPalettePanel"));
    m_panel->setWindowTitle(tr("Search conversations"));
    m_panel->setMinimumSize(kMinWidth, kMinHeight);
    m_panel->resize(kWidth, kHeight);
    connect(m_panel, &SpotlightPanel::deactivated, this, &SearchPaletteController::hide);
    connect(m_panel, &SpotlightPanel::escapePressed, this, &SearchPaletteController::hide);
    emit panelMade(m_panel);
}

void SearchPaletteController::show() {
    if (!m_state) {
        return;
    }
    if (!m_panel) {
        makePanel();
    }
    // The panel is placed before it fades in, so it never shows at its old spot.
    position();
    m_panel->present(kFadeInMs);
    // Called after present, so the query field takes focus in a window that is already shown.
    m_view->prepareForShowing();
}

void SearchPaletteController::hide() {
    if (m_panel) {
        m_panel->dismiss(kFadeOutMs);
    }
}

void SearchPaletteController::position() {
    // The size stays what the user made it; the palette is centred near the top.
    const QRect area = SpotlightPanel::screenAreaUnderMouse();
    const QSize size = m_panel->size();
    // Example: an area 1920 wide at x 0 and a panel 560 wide put the panel at x 680, 120 pixels
    // below the area's top.
    m_panel->move(area.x() + (area.width() - size.width()) / 2, area.top() + kTopOffset);
}

} // namespace quelm
