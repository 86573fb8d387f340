#pragma once

#include <QWidget>

class QVariantAnimation;

namespace quelm {

// The disclosure chevron: points right, turns 90° clockwise (down) when expanded.
class ChevronIcon : public QWidget {
    Q_OBJECT
public:
    explicit ChevronIcon(QWidget* parent = nullptr);

    void setExpanded(bool expanded);
    qreal angle() const { return m_angle; }
    QSize sizeHint() const override { return {12, 12}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_angle = 0;
    QVariantAnimation* m_turn;
};

} // namespace quelm
