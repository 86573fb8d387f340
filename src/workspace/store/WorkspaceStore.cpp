/*
 * Clears all four values, announcing each with its own change signal, and only then the store's
 * errors, after starting a new generation.
 */
#include "workspace/store/WorkspaceStore.h"

namespace quelm {

WorkspaceStore::WorkspaceStore(APIClient* api, QObject* parent)
    : ActionStore(api, parent) {}

void WorkspaceStore::reset() {
    startNewGeneration();
    m_detail.reset();
    emit detailChanged();
    m_members.reset();
    emit membersChanged();
    m_invites.reset();
    emit invitesChanged();
    m_audit.reset();
    emit auditChanged();
    clearErrors();
}

} // namespace quelm
