#include "chat/UserBubble.h"

#include "markdown/MarkdownBlockBuilder.h"
#include "ui/Style.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QtMath>
#include <QTextDocument>

namespace quelm {

UserBubble::UserBubble(const QString& text, QWidget* parent)
    : MarkdownTextView(parent) {
    setObjectName(QStringLiteral("userBubble"));
    setFont(Style::font(15));
    setContentsMargins(kPaddingX, kPaddingY, kPaddingX, kPaddingY);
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

void UserBubble::paintShape(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 20, 20);
    painter.fillPath(path, Style::primary(0.085));
    painter.setPen(QPen(Style::primary(0.05), 0.5));
    painter.drawPath(path);
}

const QImage* UserBubble::shape(qreal dpr) {
    const QColor fill = Style::primary(0.085);
    const QSize pixels(qCeil(width() * dpr), qCeil(height() * dpr));
    // A long pasted text makes a tall bubble: that one is filled as it is painted rather than
    // kept in memory.
    if (qint64(pixels.width()) * pixels.height() > kMaxShapePixels) {
        m_shape = QImage();
        return nullptr;
    }
    if (m_shape.size() != pixels || m_shape.devicePixelRatio() != dpr || m_shapeFill != fill) {
        m_shape = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_shape.setDevicePixelRatio(dpr);
        m_shape.fill(Qt::transparent);
        QPainter p(&m_shape);
        paintShape(p);
        m_shapeFill = fill;
    }
    return &m_shape;
}

void UserBubble::paintEvent(QPaintEvent* event) {
    {
        QPainter p(this);
        if (const QImage* image = shape(p.device()->devicePixelRatioF())) {
            // One rectangle at a time: under a clip of several rectangles Qt blends an image
            // span by span, handing long runs to other threads and waiting for them.
            for (const QRect& part : event->region()) {
                p.setClipRect(part);
                p.drawImage(QPoint(0, 0), *image);
            }
        } else {
            paintShape(p);
        }
    }
    MarkdownTextView::paintEvent(event);
}

} // namespace quelm
