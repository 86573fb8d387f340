#pragma once

#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;

namespace quelm {

class AppState;
class ScreenRegistry;

// Who is signed in, "Sign out", and the way to the profile and workspaces. Follows the
// sign-in state while the window stays open.
class AccountPane : public QWidget {
    Q_OBJECT
public:
    // activate: brings the application forward (the main window when it is open).
    AccountPane(AppState& state, const ScreenRegistry& screens, std::function<void()> activate = {},
                QWidget* parent = nullptr);

    // The text that names the signed-in user: email, else name, else user id; or
    // "Not signed in" in every other state.
    QString identityText() const;
    bool showsWorkspaceSection() const;

    void signOut();
    void openProfile();

private:
    void follow();

    AppState& m_state;
    const ScreenRegistry& m_screens;
    std::function<void()> m_activate;
    QLabel* m_identity;
    QPushButton* m_signOut;
    QGroupBox* m_workspace;
    QPushButton* m_openProfile;
};

} // namespace quelm
