#pragma once

#include <QLabel>

class QTextLayout;

namespace quelm {

// One line of plain text whose digits all take the width of the widest digit, as tabular
// figures do, so that a number changing in place ("9m ago", "10m ago"; "2 / 9", "8 / 9")
// does not make the text around it move. Works with any font, also those whose own digits
// are proportional.
class EqualDigitsLabel : public QLabel {
    Q_OBJECT
public:
    explicit EqualDigitsLabel(QWidget* parent = nullptr);

    // The width the text takes when drawn.
    qreal textWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void layOut(QTextLayout& layout) const;
    // What the laid-out line covers from its origin: its advance and height, and every glyph's
    // ink, which may reach past them (the hook of a "J" before its advance, a descender below
    // the line). The label sizes itself to this and paints all of it inside its bounds.
    static QRectF extent(const QTextLayout& layout);
};

} // namespace quelm
