#include "shell/ChatScreen.h"

#include "chat/ChatView.h"

namespace quelm {

QWidget* makeChatScreen(AppState& state, QWidget* parent) {
    return new ChatView(state, parent);
}

} // namespace quelm
