#include "ui/AutoGrowTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cmath>

namespace quelm {

AutoGrowTextEdit::AutoGrowTextEdit(int minLines, int maxLines, QWidget* parent)
    : QTextEdit(parent)
    , m_minLines(minLines)
    , m_maxLines(maxLines) {
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    document()->setDocumentMargin(0);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        const int height = visibleTextHeight();
        if (height != m_lastHeight) {
            m_lastHeight = height;
            updateGeometry();
        }
    });
}

void AutoGrowTextEdit::setTextInsets(int horizontal, int vertical) {
    m_insetH = horizontal;
    m_insetV = vertical;
    setViewportMargins(horizontal, vertical, horizontal, vertical);
    updateGeometry();
}

void AutoGrowTextEdit::setPlainTextIfChanged(const QString& text) {
    if (toPlainText() == text) {
        return;
    }
    setPlainText(text);
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}

int AutoGrowTextEdit::lineHeight() const {
    return fontMetrics().lineSpacing();
}

int AutoGrowTextEdit::visibleTextHeight() const {
    const int textHeight = static_cast<int>(std::ceil(document()->size().height()));
    return std::clamp(textHeight, m_minLines * lineHeight(), m_maxLines * lineHeight());
}

QSize AutoGrowTextEdit::sizeHint() const {
    return {QTextEdit::sizeHint().width(), visibleTextHeight() + 2 * m_insetV + 2 * frameWidth()};
}

QSize AutoGrowTextEdit::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 4 + 2 * m_insetH, sizeHint().height()};
}

void AutoGrowTextEdit::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    const int height = visibleTextHeight();
    if (height != m_lastHeight) {
        m_lastHeight = height;
        updateGeometry();
    }
}

} // namespace quelm
