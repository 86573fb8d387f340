#pragma once

#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;

namespace quelm {

class SessionStatus;
class SignInActions;

// Who is signed in, "Sign out", and the way to the profile and workspaces. Follows the
// sign-in state while the window stays open: "Sign out" acts only while someone is signed in.
class AccountPane : public QWidget {
    Q_OBJECT
public:
    // profileOffered: whether the profile screen is offered now; openProfile: shows it and
    // brings the application forward.
    AccountPane(const SessionStatus& status, SignInActions& actions, std::function<bool()> profileOffered,
                std::function<void()> openProfile, QWidget* parent = nullptr);

    // The text that names the signed-in user: email, else name, else user id; or
    // "Not signed in" in every other state.
    QString identityText() const;
    bool showsWorkspaceSection() const;

    void signOut();
    void openProfile();

private:
    void follow();

    const SessionStatus& m_status;
    SignInActions& m_actions;
    std::function<bool()> m_profileOffered;
    std::function<void()> m_showProfile;
    QGroupBox* m_account;
    QLabel* m_identity;
    QPushButton* m_signOut;
    QGroupBox* m_workspace;
    QPushButton* m_openProfile;
};

} // namespace quelm
