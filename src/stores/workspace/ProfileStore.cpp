/*
 * Loads the signed-in user's profile through the base class's runLoad, then probes an
 * administration endpoint to learn whether the user is a super-administrator. The answer is kept
 * and the probe skipped until clearSuperAdmin() forgets it. Forgetting bumps m_probeGeneration, so
 * a probe already in flight compares generations and drops its stale answer.
 */
#include "stores/workspace/ProfileStore.h"

#include "service/APIClient.h"
#include "service/records/AdminOverview.h"
#include "core/errors/APIError.h"

#include <QPointer>

namespace quelm {

ProfileStore::ProfileStore(APIClient* api, QObject* parent)
    : Store(parent)
    , m_api(api) {}

// The third callable is the probe, run with the same cancel token as the profile request.
QCoro::Task<void> ProfileStore::load(CancelToken cancel) {
    // The super-administrator question rides along with every load until it has an answer.
    return runLoad(
        [this, cancel] { return api()->get<UserProfile>(QStringLiteral("/v1/me/profile"), cancel); },
        [this](UserProfile profile) { setProfile(std::move(profile)); },
        [this, cancel] { return probeSuperAdmin(cancel); });
}

QCoro::Task<void> ProfileStore::probeSuperAdmin(CancelToken cancel) {
    // Once the answer is known, no request is made.
    if (m_isSuperAdmin.has_value()) {
        co_return;
    }
    // Captured before awaiting, so clearSuperAdmin() during the request can be detected
    // afterwards.
    const quint64 generation = m_probeGeneration;
    QPointer<ProfileStore> self(this);
    std::optional<bool> answer;
    try {
        // The response body is discarded; a successful answer alone means yes.
        co_await api()->get<AdminOverview>(QStringLiteral("/v1/admin/overview"), cancel);
        answer = true;
    } catch (const APIError& e) {
        // Only 403 means no; any other status leaves the answer unknown.
        if (e.status() == 403) {
            answer = false;
        }
    } catch (const std::exception&) {
        // Any other outcome says nothing; the next load asks again.
    }
    if (self && answer && generation == m_probeGeneration) {
        setIsSuperAdmin(answer);
    }
}

void ProfileStore::reset() {
    // isSuperAdmin is left as it is; only clearSuperAdmin() empties it.
    startNewGeneration();
    setProfile(std::nullopt);
    setLoadError(std::nullopt);
}

void ProfileStore::clearSuperAdmin() {
    ++m_probeGeneration;
    setIsSuperAdmin(std::nullopt);
}

void ProfileStore::setProfile(std::optional<UserProfile> value) {
    m_profile = std::move(value);
    emit profileChanged();
}

void ProfileStore::setIsSuperAdmin(std::optional<bool> value) {
    // Skips the signal when nothing changes, for example a repeated true.
    if (m_isSuperAdmin == value) {
        return;
    }
    m_isSuperAdmin = value;
    emit isSuperAdminChanged();
}

} // namespace quelm
