#pragma once

class QWidget;

namespace quelm {

class AppState;

// The chat screen as the main window's detail and the menu-bar window's content show it.
// Every host builds it here, so the screen is chosen in one place.
QWidget* makeChatScreen(AppState& state, QWidget* parent);

} // namespace quelm
