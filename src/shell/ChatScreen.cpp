/*
 * Every host gets the chat screen from here, as a ChatPlaceholder.
 */
#include "shell/ChatScreen.h"

#include "shell/ChatPlaceholder.h"

namespace quelm {

QWidget* makeChatScreen(AppState& state, QWidget* parent) {
    return new ChatPlaceholder(state, parent);
}

} // namespace quelm
