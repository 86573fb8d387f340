#pragma once

#include "service/records/ConversationSummary.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace quelm {

// The signed-in user's conversations and the way to open one, for screens that find a
// conversation elsewhere than in the sidebar.
class ConversationOpener : public QObject {
    Q_OBJECT
public:
    // Absent until the first load has answered.
    virtual const std::optional<QList<ConversationSummary>>& conversations() const = 0;
    // Opens the conversation in the main window's chat (in the background, nothing while an
    // answer is still coming), shows the chat section and gives its composer the keyboard.
    virtual void openConversationInChat(const QString& id) = 0;

signals:
    // After every write of the list, also of an equal one.
    void conversationsChanged();

protected:
    explicit ConversationOpener(QObject* parent = nullptr)
        : QObject(parent) {}
};

} // namespace quelm
