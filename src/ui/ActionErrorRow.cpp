/*
 * Builds a row of a red warning triangle and a wrapped, mouse-selectable, plain-text label. The
 * constructor and setText both pass the text through PlainText::bounded, so text() returns the
 * bounded form held by the label, which may differ from the text that was given.
 */
#include "ui/ActionErrorRow.h"

#include "ui/Icons.h"
#include "ui/PlainText.h"
#include "ui/Style.h"

#include <QHBoxLayout>
#include <QLabel>

namespace quelm {

ActionErrorRow::ActionErrorRow(const QString& text, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("actionErrorRow"));
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 6, 0, 6);
    box->setSpacing(6);
    auto* icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(QStringLiteral("exclamationmark.triangle"), 14, Style::red()));
    // AlignTop keeps the icon beside the first line when the text wraps onto several.
    box->addWidget(icon, 0, Qt::AlignTop);
    m_text = new QLabel(PlainText::bounded(text), this);
    m_text->setObjectName(QStringLiteral("actionErrorText"));
    // Plain text, so markup in the service's words is shown as typed.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setFont(Style::font(12));
    Style::setTextColor(m_text, Style::red());
    // Stretch 1 gives the label all the width the icon leaves free.
    box->addWidget(m_text, 1);
}

void ActionErrorRow::setText(const QString& text) {
    // The service's words: only the start of a very long text is laid out.
    m_text->setText(PlainText::bounded(text));
}

// Reads the label, so a long text comes back bounded.
QString ActionErrorRow::text() const {
    return m_text->text();
}

} // namespace quelm
