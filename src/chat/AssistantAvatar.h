#pragma once

#include "chat/AppIconImage.h"

namespace quelm {

// The application icon beside each assistant message: 26 px with 7 px rounded corners.
class AssistantAvatar : public AppIconImage {
    Q_OBJECT
public:
    static constexpr int kSize = 26;

    explicit AssistantAvatar(QWidget* parent = nullptr);
};

} // namespace quelm
