/*
 * Gives the inherited icon square its fixed size, corner rounding and object name.
 */
#include "chat/AssistantAvatar.h"

namespace quelm {

AssistantAvatar::AssistantAvatar(QWidget* parent)
    : AppIconImage(kSize, parent) {
    setObjectName(QStringLiteral("assistantAvatar"));
    setCornerRadius(7);
}

} // namespace quelm
