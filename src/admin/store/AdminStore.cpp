/*
 * Empties the administration store back to holding nothing, emitting each value's own change
 * signal right after clearing it, then clearing the errors.
 */
#include "admin/store/AdminStore.h"

namespace quelm {

AdminStore::AdminStore(APIClient* api, QObject* parent)
    : ActionStore(api, parent) {}

void AdminStore::reset() {
    startNewGeneration();
    m_overview.reset();
    emit overviewChanged();
    m_users.reset();
    emit usersChanged();
    m_workspaces.reset();
    emit workspacesChanged();
    m_workspaceDetail.reset();
    emit workspaceDetailChanged();
    m_catalog.reset();
    emit catalogChanged();
    clearErrors();
}

} // namespace quelm
