#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace quelm {

class AppState;
class AsyncContentView;
class GroupedForm;

// The signed-in user, the current workspace and the user's workspaces, with the workspace
// switch and sign-out. Holds no profile of its own: it shows the profile store.
class ProfileView : public QWidget {
    Q_OBJECT
public:
    explicit ProfileView(AppState& state, QWidget* parent = nullptr);

    // The workspace whose switch is running, and the last switch failure.
    std::optional<QString> switchingTo() const { return m_switchingTo; }
    std::optional<QString> switchError() const { return m_switchError; }

private:
    void updateState();
    void fill(GroupedForm* form);
    void startSwitch(const QString& workspaceId);
    void setSwitchingTo(std::optional<QString> id);

    AppState& m_state;
    AsyncContentView* m_content;
    std::optional<QString> m_switchingTo;
    std::optional<QString> m_switchError;
};

} // namespace quelm
