/*
 * Lays out a centred placeholder page in one vertical column: a 40 px icon in the secondary
 * colour, a bold 20 px title, and a selectable 13 px description in the secondary colour. Below
 * them sits a column of buttons added later through addAction. Equal stretches above and below
 * keep the block centred vertically. Title and description are bounded with PlainText::bounded and
 * shown as plain text, and an empty description hides its label.
 */
#include "ui/UnavailableView.h"

#include "ui/Icons.h"
#include "ui/PlainText.h"
#include "ui/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quelm {

UnavailableView::UnavailableView(const QString& symbol, const QString& title, const QString& description,
                                 QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    // This stretch and the one added last have the same factor, so free space splits evenly above
    // and below the block.
    outer->addStretch(1);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("unavailableSymbol"));
    icon->setPixmap(Icons::pixmap(symbol, 40, Style::secondary()));
    icon->setAlignment(Qt::AlignCenter);
    outer->addWidget(icon);
    outer->addSpacing(12);

    // Either text may be the service's (an error page): only its start is laid out.
    m_title = new QLabel(PlainText::bounded(title), this);
    m_title->setObjectName(QStringLiteral("unavailableTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Style::font(20, QFont::Bold));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    outer->addWidget(m_title);

    m_description = new QLabel(PlainText::bounded(description), this);
    m_description->setObjectName(QStringLiteral("unavailableDescription"));
    m_description->setTextFormat(Qt::PlainText);
    m_description->setFont(Style::font(13));
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Style::setTextColor(m_description, Style::secondary());
    // Visibility is decided from the description as given, before bounding, so the label is hidden
    // only when nothing was given.
    m_description->setVisible(!description.isEmpty());
    outer->addSpacing(4);
    outer->addWidget(m_description);

    // Created without a parent and handed to outer by addLayout, which then owns it.
    m_buttons = new QVBoxLayout;
    m_buttons->setContentsMargins(0, 12, 0, 0);
    m_buttons->setSpacing(8);
    // The button column is added before the final stretch, so buttons sit right under the
    // description inside the centred block.
    outer->addLayout(m_buttons);
    outer->addStretch(1);
}

QPushButton* UnavailableView::addAction(const QString& title) {
    // Each button is parented to the view and centred; every call appends one below the previous,
    // 8 px apart, and returns it for the caller to connect.
    auto* button = new QPushButton(title, this);
    m_buttons->addWidget(button, 0, Qt::AlignHCenter);
    return button;
}

QString UnavailableView::title() const {
    // Returns the bounded text that is shown, not necessarily the title passed to the constructor.
    return m_title->text();
}

QString UnavailableView::description() const {
    return m_description->text();
}

} // namespace quelm
