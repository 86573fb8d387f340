#include "chat/UserBubble.h"

#include "ui/Style.h"

#include <QPainter>
#include <QPainterPath>

namespace quelm {

UserBubble::UserBubble(const QString& text, QWidget* parent)
    : QLabel(parent) {
    setObjectName(QStringLiteral("userBubble"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFont(Style::font(15));
    setContentsMargins(16, 11, 16, 11);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    Style::setTextColor(this, Style::primary());
    setText(text);
}

QSize UserBubble::sizeHint() const {
    // The natural width of the longest line, so short messages get a snug bubble.
    const QSize natural = fontMetrics().size(0, text().isEmpty() ? QStringLiteral(" ") : text());
    const QMargins m = contentsMargins();
    const int width = natural.width() + m.left() + m.right() + 2;
    return {width, heightForWidth(width)};
}

QSize UserBubble::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    const int width =
        std::min(sizeHint().width(), fontMetrics().averageCharWidth() * 6 + m.left() + m.right());
    return {width, heightForWidth(width)};
}

void UserBubble::paintEvent(QPaintEvent* event) {
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 20, 20);
        p.fillPath(path, Style::primary(0.085));
        p.setPen(QPen(Style::primary(0.05), 0.5));
        p.drawPath(path);
    }
    QLabel::paintEvent(event);
}

} // namespace quelm
