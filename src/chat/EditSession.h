#pragma once

#include <QObject>
#include <QUuid>

#include <optional>

namespace quelm {

// Which user message of one chat screen has its inline edit box open: at most one, shared
// by all rows of that screen.
class EditSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<QUuid> editingID() const { return m_editingID; }
    void setEditingID(std::optional<QUuid> id);
    bool isEditing(const QUuid& id) const { return m_editingID && *m_editingID == id; }

signals:
    void editingIDChanged();

private:
    std::optional<QUuid> m_editingID;
};

} // namespace quelm
