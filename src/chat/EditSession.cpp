#include "chat/EditSession.h"

namespace quelm {

// Emits editingIDChanged only on a real change, so repeated calls with the same ID stay quiet.
void EditSession::setEditingID(std::optional<QUuid> id) {
    if (m_editingID != id) {
        m_editingID = id;
        emit editingIDChanged();
    }
}

} // namespace quelm
