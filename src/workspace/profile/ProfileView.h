#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace quelm {

class AsyncContentView;
class ProfileStore;
class SessionActions;

// The signed-in user, the current workspace and the user's workspaces, with the workspace
// switch and sign-out. Holds no profile of its own: it shows the profile store.
class ProfileView : public QWidget {
    Q_OBJECT
public:
    // The store and the actions outlive every screen: the windows go before the state that
    // owns the one and implements the other.
    ProfileView(ProfileStore* store, SessionActions& actions, QWidget* parent = nullptr);

    // The workspace whose switch is running, and the last switch failure.
    std::optional<QString> switchingTo() const { return m_switchingTo; }
    std::optional<QString> switchError() const { return m_switchError; }

private:
    void updateState();
    void startSwitch(const QString& workspaceId);
    void signOut();
    void setSwitchingTo(std::optional<QString> id);

    ProfileStore* m_store;
    SessionActions& m_actions;
    AsyncContentView* m_content;
    std::optional<QString> m_switchingTo;
    std::optional<QString> m_switchError;
};

} // namespace quelm
