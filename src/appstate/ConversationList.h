#pragma once

#include "service/records/ConversationSummary.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quelm {

class APIClient;

// The signed-in user's recent conversations as the service lists them, and the operations
// on them. Edits show at once and a failed request brings the service's list back.
class ConversationList : public QObject {
    Q_OBJECT
public:
    explicit ConversationList(APIClient* api, QObject* parent = nullptr);

    // Absent until the first load has answered. Notifies on every write.
    const std::optional<QList<ConversationSummary>>& conversations() const { return m_conversations; }

    // A failed load keeps the list, or makes an absent one empty.
    QCoro::Task<void> load();
    QCoro::Task<void> deleteConversation(QString id);
    // A blank title changes nothing.
    QCoro::Task<void> renameConversation(QString id, QString title);
    // The id offset places away from currentID (from before the first entry when currentID is
    // absent or not listed); absent past either end.
    std::optional<QString> adjacentID(const std::optional<QString>& currentID, int offset) const;

    // Loads started before belong to a session or workspace that ended: their answers are dropped.
    void beginAccount() { ++m_accountGeneration; }
    // Another user: the list is unknown until the next load.
    void clear();

signals:
    void conversationsChanged();
    // The conversation left the list; the service has not been asked yet.
    void conversationDeleted(const QString& id);

private:
    void beginEdit();
    // True when a list answer was held back for the edits and is to be asked for again now.
    bool endEdit();

    void setConversations(std::optional<QList<ConversationSummary>> value);

    APIClient* m_api;
    std::optional<QList<ConversationSummary>> m_conversations;
    quint64 m_accountGeneration = 0;
    // Bumped when a rename or a deletion is made and when the service has answered it.
    quint64 m_editGeneration = 0;
    // Renames and deletions the service has not answered yet, and whether a list answer was
    // held back meanwhile (the last edit's end asks for the list again).
    int m_editsInFlight = 0;
    bool m_listHeldBack = false;
};

} // namespace quelm
