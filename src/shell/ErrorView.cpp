#include "shell/ErrorView.h"

#include "ui/Icons.h"
#include "ui/Style.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quelm {

namespace {
constexpr int kMessageWidth = 320;
}

ErrorView::ErrorView(const QString& message, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("errorView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    layout->addStretch(1);

    auto* symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("errorSymbol"));
    symbol->setPixmap(Icons::pixmap(QStringLiteral("exclamationmark.triangle"), 28, QColor(255, 149, 0)));
    layout->addWidget(symbol, 0, Qt::AlignHCenter);

    // Shown verbatim; long texts wrap within 320 and never widen the window.
    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("errorMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_message->setFont(Style::font(14));
    m_message->setFixedWidth(kMessageWidth);
    m_message->setMinimumHeight(m_message->heightForWidth(kMessageWidth));
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Style::setTextColor(m_message, Style::secondary());
    layout->addWidget(m_message, 0, Qt::AlignHCenter);

    m_tryAgain = new QPushButton(tr("Try again"), this);
    m_tryAgain->setObjectName(QStringLiteral("tryAgainButton"));
    m_tryAgain->setDefault(true);
    m_tryAgain->setMinimumHeight(28);
    // The prominent style: the accent fills the button.
    QPalette palette = m_tryAgain->palette();
    palette.setColor(QPalette::Button, Style::accentColor());
    palette.setColor(QPalette::ButtonText, Qt::white);
    m_tryAgain->setPalette(palette);
    connect(m_tryAgain, &QPushButton::clicked, this, &ErrorView::tryAgain);
    layout->addWidget(m_tryAgain, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

QString ErrorView::message() const {
    return m_message->text();
}

void ErrorView::setMessage(const QString& message) {
    m_message->setText(message);
    m_message->setMinimumHeight(m_message->heightForWidth(kMessageWidth));
}

} // namespace quelm
