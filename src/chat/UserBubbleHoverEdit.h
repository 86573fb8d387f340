#pragma once

#include "ui/SymbolButton.h"

namespace quelm {

// The pencil beside a user bubble: practically invisible (0.001) until the pointer is on it,
// yet always clickable. Inert and fully transparent while an answer streams.
class UserBubbleHoverEdit : public SymbolButton {
    Q_OBJECT
public:
    explicit UserBubbleHoverEdit(QWidget* parent = nullptr);

    static constexpr int kSize = 22;

    void setInert(bool inert);
    bool isInert() const { return m_inert; }

private:
    void updateOpacity();

    bool m_inert = false;
};

} // namespace quelm
