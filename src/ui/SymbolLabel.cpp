/*
 * Builds a row of a fixed-size icon label and a word-wrapping plain-text label, both drawn in the
 * one colour given. The icon is rendered once, at construction, at the font's line height. Only
 * the text can change afterwards, and it passes through PlainText::bounded each time it is set.
 */
#include "ui/SymbolLabel.h"

#include "ui/Icons.h"
#include "ui/PlainText.h"
#include "ui/Style.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace quelm {

SymbolLabel::SymbolLabel(const QString& symbol, const QString& text, const QColor& color, const QFont& font,
                         QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The icon's side equals the font's line height, so it matches one line of text; aligned to
    // the top, it stays beside the first line when the text wraps.
    const int px = QFontMetrics(font).height();
    auto* icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(symbol, px, color));
    icon->setFixedSize(px, px);
    row->addWidget(icon, 0, Qt::AlignTop);
    m_text = new QLabel(PlainText::bounded(text), this);
    m_text->setObjectName(QStringLiteral("symbolLabelText"));
    // The plain text format shows markup-like text literally.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(font);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Style::setTextColor(m_text, color);
    row->addWidget(m_text, 1);
}

QString SymbolLabel::text() const {
    // Returns the bounded text actually shown, which for a long input differs from what was passed
    // in.
    return m_text->text();
}

void SymbolLabel::setText(const QString& text) {
    // Often the service's words: only the start of a very long text is laid out.
    m_text->setText(PlainText::bounded(text));
}

} // namespace quelm
