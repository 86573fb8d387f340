#pragma once

#include "markdown/MarkdownTextView.h"

#include <QImage>

namespace quelm {

// The user's text in a rounded bubble: verbatim, selectable, as wide as the text needs up to
// the room it is given, then wrapped; a word wider than the bubble (a long link) breaks
// anywhere rather than running past the edge.
class UserBubble : public MarkdownTextView {
    Q_OBJECT
public:
    explicit UserBubble(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Room around the text inside the bubble.
    static constexpr int kPaddingX = 16;
    static constexpr int kPaddingY = 11;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The bubble's shape, filled and outlined once per size and colour, then copied under the
    // text: the bubble is repainted whenever the list scrolls it through the screen's tint.
    // None for a bubble too large to keep (its shape is then painted each time).
    const QImage* shape(qreal dpr);
    void paintShape(QPainter& painter) const;
    static constexpr qint64 kMaxShapePixels = 1024 * 1024;

    QString m_text;
    QImage m_shape;
    QColor m_shapeFill;
};

} // namespace quelm
