/*
 * Lays child widgets out in one horizontal row inside a button, takes the button's size from that
 * row, and draws nothing of its own except a half-transparent highlight outline while focused.
 */
#include "chat/PlainRowButton.h"

#include <QHBoxLayout>
#include <QPainter>

namespace quelm {

PlainRowButton::PlainRowButton(QWidget* parent)
    : QAbstractButton(parent) {
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(4, 2, 4, 2);
    m_row->setSpacing(6);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PlainRowButton::addWidget(QWidget* widget, int stretch) {
    // Without this, a press on a child label or icon would go to that child and never click the
    // button.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_row->addWidget(widget, stretch, Qt::AlignVCenter);
}

QSize PlainRowButton::sizeHint() const {
    return m_row->sizeHint();
}

QSize PlainRowButton::minimumSizeHint() const {
    return m_row->minimumSize();
}

void PlainRowButton::paintEvent(QPaintEvent*) {
    if (hasFocus()) {
        QPainter p(this);
        QColor c = palette().color(QPalette::Highlight);
        c.setAlphaF(0.5);
        p.setPen(QPen(c, 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

} // namespace quelm
