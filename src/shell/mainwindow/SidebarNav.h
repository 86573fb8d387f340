#pragma once

#include <QWidget>

namespace quelm {

class AppState;
class SidebarHeaderButton;

// The main window's first column. For now it holds the New chat button; it writes the
// section into AppState.selectedSection, which the main window shares.
class SidebarNav : public QWidget {
    Q_OBJECT
public:
    explicit SidebarNav(AppState& state, QWidget* parent = nullptr);

    // Empties the transcript and selects the chat section; the composer's focus is left alone.
    void newChat();

private:
    AppState& m_state;
    SidebarHeaderButton* m_newChat;
};

} // namespace quelm
