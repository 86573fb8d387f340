#include "chat/AssistantAvatar.h"

namespace quelm {

AssistantAvatar::AssistantAvatar(QWidget* parent)
    : AppIconImage(26, parent) {
    setObjectName(QStringLiteral("assistantAvatar"));
    setCornerRadius(7);
}

} // namespace quelm
