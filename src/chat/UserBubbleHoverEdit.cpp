#include "chat/UserBubbleHoverEdit.h"

#include "ui/FocusHandOff.h"
#include "ui/Style.h"

namespace quelm {

UserBubbleHoverEdit::UserBubbleHoverEdit(QWidget* parent)
    : SymbolButton(QStringLiteral("pencil"), 12, kSize, parent) {
    setObjectName(QStringLiteral("editMessageButton"));
    setSymbolColor(Style::secondary());
    setToolTip(tr("Edit message"));
    setAccessibleName(tr("Edit message"));
    connect(this, &SymbolButton::hoveredChanged, this, &UserBubbleHoverEdit::updateOpacity);
    updateOpacity();
}

void UserBubbleHoverEdit::setInert(bool inert) {
    if (inert) {
        // Disabled with the keyboard on it, it would pass the keyboard to whatever control of
        // the window comes next.
        FocusHandOff::handOff({this}, parentWidget());
    }
    m_inert = inert;
    setAttribute(Qt::WA_TransparentForMouseEvents, inert);
    setEnabled(!inert);
    updateOpacity();
}

void UserBubbleHoverEdit::updateOpacity() {
    setContentOpacity(m_inert ? 0.0 : isHovered() ? 1.0 : 0.001);
}

} // namespace quelm
