#pragma once

#include "markdown/MarkdownTextView.h"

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace quelm
