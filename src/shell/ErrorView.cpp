#include "shell/ErrorView.h"

#include "ui/BreakableText.h"
#include "ui/FocusRing.h"
#include "ui/Icons.h"
#include "ui/PlainText.h"
#include "ui/Style.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace quelm {

namespace {

constexpr int kMessageWidth = 320;
// However small the window, this much of a long message stays readable.
constexpr int kMinimumLines = 3;

// The message's box: as tall as the wrapped text when there is room, scrolling when there
// is not, so that a service's whole error page never pushes "Try again" out of the window.
class MessageArea : public QScrollArea {
public:
    MessageArea(QLabel* message, QWidget* parent)
        : QScrollArea(parent)
        , m_message(message) {
        setObjectName(QStringLiteral("errorMessageArea"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        setWidget(message);
        viewport()->setAutoFillBackground(false);
        setFixedWidth(kMessageWidth);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        // A Tab stop only while there is something to scroll: a message that fits would take
        // the keyboard and show nothing for it.
        setFocusPolicy(Qt::NoFocus);
        connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
                [this](int, int maximum) { setFocusPolicy(maximum > 0 ? Qt::StrongFocus : Qt::NoFocus); });
    }

    QSize sizeHint() const override { return {kMessageWidth, textHeight()}; }
    QSize minimumSizeHint() const override {
        return {kMessageWidth, qMin(textHeight(), kMinimumLines * m_message->fontMetrics().lineSpacing())};
    }

protected:
    // The viewport's paint, under the message: the ring while the arrows scroll it.
    void paintEvent(QPaintEvent* event) override {
        QScrollArea::paintEvent(event);
        if (hasFocus()) {
            QPainter painter(viewport());
            FocusRing::paint(painter, QRectF(viewport()->rect()), 6);
        }
    }
    void focusInEvent(QFocusEvent* event) override {
        QScrollArea::focusInEvent(event);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QScrollArea::focusOutEvent(event);
        viewport()->update();
    }

private:
    int textHeight() const { return m_message->heightForWidth(kMessageWidth); }

    QLabel* m_message;
};

} // namespace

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
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("errorMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_message->setFont(Style::font(14));
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Style::setTextColor(m_message, Style::secondary());
    m_messageArea = new MessageArea(m_message, this);
    layout->addWidget(m_messageArea, 0, Qt::AlignHCenter);
    setMessage(message);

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

void ErrorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The page's one action has the keyboard, so Return retries.
    if (!event->spontaneous()) {
        m_tryAgain->setFocus(Qt::OtherFocusReason);
    }
}

QString ErrorView::message() const {
    return m_text;
}

void ErrorView::setMessage(const QString& message) {
    m_text = message;
    // A word wider than the box (a URL in the error) breaks anywhere rather than being cut off;
    // the room a scroll bar may take is left for it.
    const int room = kMessageWidth - m_messageArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_message->setText(BreakableText::breakWideWords(PlainText::bounded(message), m_message->font(), room));
    m_messageArea->updateGeometry();
}

} // namespace quelm
