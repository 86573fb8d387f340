#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace quelm {

// What the profile and workspace screens ask of the signed-in session beyond their stores:
// the steps that change who the user is or where, which run across the session, the
// conversation list and several stores at once. Like the chat session's operations, each
// `start…` runs in the background and to its end whatever happens to the screen that asked;
// its outcome comes back as a signal and in the state the screens already show.
class SessionActions : public QObject {
    Q_OBJECT
public:
    // Makes another of the user's workspaces the current one: the session starts afresh there
    // and the profile is fetched again.
    virtual void startSwitchWorkspace(const QString& workspaceId) = 0;
    // Deletes workspace `slug`; a failure lands in the workspace store's actionError. After a
    // deletion the identity and the profile are fetched again and the stores reset, since the
    // deleted workspace may have been the current one; then the profile shows.
    virtual void startDeleteWorkspace(const QString& slug) = 0;
    virtual void startSignOut() = 0;

signals:
    // A switch has ended: failure is empty when it worked, else what went wrong.
    void workspaceSwitchFinished(const QString& workspaceId, const std::optional<QString>& failure);
    // A deletion has ended, whether or not it worked.
    void workspaceDeleteFinished(const QString& slug);

protected:
    explicit SessionActions(QObject* parent = nullptr)
        : QObject(parent) {}
};

} // namespace quelm
