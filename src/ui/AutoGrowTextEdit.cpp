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
    const QString current = toPlainText();
    if (current == text) {
        return;
    }
    // A change from outside mostly adds to what is there (a link's text goes after the draft):
    // only the part that differs is replaced, so that a long text is not replaced and laid out
    // again whole for it. A "\r" is left to the whole replacement: the field holds each line
    // break as one "\n", and a "\r\n" split by the comparison would make two.
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(current.size(), text.size());
    while (prefix < shorter && current.at(prefix) == text.at(prefix)) {
        ++prefix;
    }
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           current.at(current.size() - 1 - suffix) == text.at(text.size() - 1 - suffix)) {
        ++suffix;
    }
    // Never between the halves of a character outside the Basic Multilingual Plane.
    if (prefix > 0 && text.at(prefix - 1).isHighSurrogate()) {
        --prefix;
    }
    if (suffix > 0 && text.at(text.size() - suffix).isLowSurrogate()) {
        --suffix;
    }
    const QStringView replacement = QStringView(text).sliced(prefix, text.size() - prefix - suffix);
    if (replacement.contains(u'\r')) {
        setPlainText(text);
    } else {
        // One edit: the text is reported changed once, whole.
        QTextCursor edit(document());
        edit.beginEditBlock();
        edit.setPosition(int(prefix));
        edit.setPosition(int(current.size() - suffix), QTextCursor::KeepAnchor);
        edit.insertText(replacement.toString());
        edit.endEditBlock();
    }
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
