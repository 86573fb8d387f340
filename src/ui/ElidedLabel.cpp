/*
 * Keeps the full text and elides it at paint time against the current width, so a resize shortens
 * or restores it with no stored state. sizeHint asks for the whole text's width and
 * minimumSizeHint for three ellipses, which lets a layout shrink it far below the text.
 */
#include "ui/ElidedLabel.h"

#include "ui/PlainText.h"

#include <QEvent>
#include <QPainter>

namespace quelm {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent)
    : QWidget(parent)
    , m_mode(mode) {
    // Fixed vertically: the label is always one line of fm.height().
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    // Setting the same text again triggers no relayout and no repaint.
    if (m_text == text) {
        return;
    }
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QString ElidedLabel::displayedText() const {
    // One line, however many the text has; a very long text is cut before it is measured.
    return fontMetrics().elidedText(PlainText::name(m_text), m_mode, width());
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    return {fm.horizontalAdvance(PlainText::name(m_text)) + 1, fm.height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics fm = fontMetrics();
    return {fm.horizontalAdvance(QStringLiteral("…")) * 3, fm.height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, displayedText());
}

void ElidedLabel::changeEvent(QEvent* event) {
    // A new font changes the measures both size hints are built from.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

} // namespace quelm
