#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quelm {

// What the profile and workspace screens ask of the signed-in session beyond their stores:
// the steps that change who the user is or where, which run across the session, the
// conversation list and several stores at once. The application's state implements it and
// outlives every screen; each call runs to its end whatever happens to the screen that
// started it.
class SessionActions {
public:
    virtual ~SessionActions() = default;

    // Makes another of the user's workspaces the current one, then fetches the profile again.
    // Nullopt on success, else the failure's description.
    virtual QCoro::Task<std::optional<QString>> switchWorkspace(QString workspaceId) = 0;
    // Deletes workspace `slug`; a failure lands in the workspace store's actionError. After a
    // deletion the identity and the profile are fetched again and the stores reset, since the
    // deleted workspace may have been the current one; then the profile shows.
    virtual QCoro::Task<void> deleteWorkspace(QString slug) = 0;
    virtual QCoro::Task<void> signOut() = 0;

protected:
    SessionActions() = default;
    SessionActions(const SessionActions&) = default;
    SessionActions& operator=(const SessionActions&) = default;
};

} // namespace quelm
