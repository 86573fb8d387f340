#pragma once

#include "core/CancelToken.h"
#include "core/Store.h"
#include "stores/workspace/UserProfile.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace quelm {

class APIClient;

// The signed-in user's profile, and whether the user administers the service.
class ProfileStore : public Store {
    Q_OBJECT
    Q_PROPERTY(std::optional<UserProfile> profile READ profile NOTIFY profileChanged)
    Q_PROPERTY(std::optional<bool> isSuperAdmin READ isSuperAdmin NOTIFY isSuperAdminChanged)
public:
    explicit ProfileStore(APIClient* api, QObject* parent = nullptr);

    // The client every request of this store goes through.
    APIClient* api() const { return m_api; }

    std::optional<UserProfile> profile() const { return m_profile; }
    // Absent while undetermined.
    std::optional<bool> isSuperAdmin() const { return m_isSuperAdmin; }

    // Fetches the profile, then asks whether the user administers the service (once an
    // answer is known it is not asked again). Never throws; a failure lands in loadError
    // and keeps the profile held before.
    QCoro::Task<void> load(CancelToken cancel = CancelToken());

    // Empties the profile and loadError; isLoading and isSuperAdmin keep their values.
    void reset();
    // Forgets the administrator answer: it belongs to the user who signed out.
    void clearSuperAdmin();

signals:
    void profileChanged();
    void isSuperAdminChanged();

private:
    APIClient* m_api;
    QCoro::Task<void> probeSuperAdmin(CancelToken cancel);
    void setProfile(std::optional<UserProfile> value);
    void setIsSuperAdmin(std::optional<bool> value);

    std::optional<UserProfile> m_profile;
    std::optional<bool> m_isSuperAdmin;
    // Bumped when the administrator answer is forgotten, so a probe in flight drops its answer.
    quint64 m_probeGeneration = 0;
};

} // namespace quelm
