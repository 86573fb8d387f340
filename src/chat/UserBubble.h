#pragma once

#include <QLabel>

namespace quelm {

// The user's text in a rounded bubble: verbatim, selectable, as wide as the text needs up to
// the room it is given, then wrapped.
class UserBubble : public QLabel {
    Q_OBJECT
public:
    explicit UserBubble(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quelm
