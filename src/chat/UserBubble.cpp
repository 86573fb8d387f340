#include "chat/UserBubble.h"

#include "markdown/MarkdownBlockBuilder.h"
#include "ui/Style.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

namespace quelm {

UserBubble::UserBubble(const QString& text, QWidget* parent)
    : MarkdownTextView(parent) {
    setObjectName(QStringLiteral("userBubble"));
    setFont(Style::font(15));
    setContentsMargins(16, 11, 16, 11);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    Style::setTextColor(this, Style::primary());
    setText(text);
}

void UserBubble::setText(const QString& text) {
    m_text = text;
    std::unique_ptr<QTextDocument> document = MarkdownBlockBuilder::newDocument();
    document->setDefaultFont(font());
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
    document->setPlainText(text);
    setDocument(std::move(document));
    updateGeometry();
}

QSize UserBubble::sizeHint() const {
    // The natural width of the longest line, so short messages get a snug bubble.
    const QSize natural = fontMetrics().size(0, m_text.isEmpty() ? QStringLiteral(" ") : m_text);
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
    MarkdownTextView::paintEvent(event);
}

} // namespace quelm
