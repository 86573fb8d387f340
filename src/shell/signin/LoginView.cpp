#include "shell/signin/LoginView.h"

#include "session/SignInActions.h"
#include "shell/signin/LoginBackground.h"
#include "shell/signin/PressableButton.h"
#include "ui/Icons.h"
#include "ui/Motion.h"
#include "ui/Style.h"
#include "ui/WindowPlacement.h"

#include <QGraphicsDropShadowEffect>
#include <QHideEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quelm {

namespace {

constexpr int kRise = 12;
constexpr int kEntranceMs = 700;

constexpr qreal kTitleShadowOpacity = 0.4;

QColor black(qreal opacity) {
    return QColor(0, 0, 0, qRound(opacity * 255));
}

QColor white(qreal opacity) {
    return QColor(255, 255, 255, qRound(opacity * 255));
}

QGraphicsDropShadowEffect* shadow(QWidget* owner, qreal opacity, qreal radius, qreal dy) {
    auto* effect = new QGraphicsDropShadowEffect(owner);
    effect->setColor(black(opacity));
    // A blur radius reads about twice as soft as the same design radius; halve the difference.
    effect->setBlurRadius(radius * 1.5);
    effect->setOffset(0, dy);
    return effect;
}

QLabel* whiteLabel(const QString& text, const QFont& font, qreal opacity, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    Style::setTextColor(label, white(opacity));
    return label;
}

} // namespace

LoginView::LoginView(SignInActions& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_entrance(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("loginView"));
    WindowPlacement::setMinimumSize(this, QSize(480, 600));
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 0, 32, 56);
    layout->setSpacing(0);

    // The title block sits in a holder whose margins move it down while it has not appeared.
    m_titleHolder = new QWidget(this);
    auto* holderLayout = new QVBoxLayout(m_titleHolder);
    holderLayout->setContentsMargins(0, kRise, 0, 0);
    m_titleBlock = new QWidget(m_titleHolder);
    auto* titleLayout = new QVBoxLayout(m_titleBlock);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(6);
    // The lines fade through their own colours under one shadow for the block: an opacity
    // effect on the block would nest graphics effects, and Qt then fails to paint the block
    // (two painters on one device). One shadow, not one per line: each effect renders its
    // widget off-screen once more on every paint.
    m_title = whiteLabel(QStringLiteral("quelm"), Style::roundedFont(38, QFont::DemiBold), 0, m_titleBlock);
    m_title->setObjectName(QStringLiteral("loginTitle"));
    m_tagline = whiteLabel(tr("Your AI colleague"), Style::font(15, QFont::Medium), 0, m_titleBlock);
    m_tagline->setObjectName(QStringLiteral("loginTagline"));
    m_titleBlock->setGraphicsEffect(shadow(m_titleBlock, 0, 8, 2));
    titleLayout->addWidget(m_title);
    titleLayout->addWidget(m_tagline);
    holderLayout->addWidget(m_titleBlock);

    m_button = new PressableButton(Icons::pixmap(QStringLiteral("g.circle.fill"), 20, Qt::white),
                                   tr("Continue with Google"), this);
    m_button->setObjectName(QStringLiteral("signInButton"));
    m_button->setGraphicsEffect(shadow(m_button, 0.3, 16, 8));
    connect(m_button, &QAbstractButton::clicked, this, &LoginView::signIn);

    m_terms = whiteLabel(tr("By continuing, you agree to quelm's Terms."), Style::font(12), 0.65, this);
    m_terms->setObjectName(QStringLiteral("loginTerms"));
    m_terms->setGraphicsEffect(shadow(m_terms, 0.4, 6, 1));

    layout->addStretch(1);
    layout->addWidget(m_titleHolder, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(m_terms, 0, Qt::AlignHCenter);

    m_entrance->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_entrance, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setEntrance(value.toReal()); });
    setFocusProxy(m_button);
}

void LoginView::signIn() {
    // Not tied to this screen: it is replaced by the spinner as soon as the sign-in starts.
    m_session.startSignIn();
}

void LoginView::setEntrance(qreal progress) {
    m_entranceProgress = progress;
    Style::setTextColor(m_title, white(progress));
    Style::setTextColor(m_tagline, white(0.85 * progress));
    auto* titleShadow = static_cast<QGraphicsDropShadowEffect*>(m_titleBlock->graphicsEffect());
    titleShadow->setColor(black(kTitleShadowOpacity * progress));
    // Before the entrance the block and its shadow are fully transparent: drawn through the
    // effect, the block would still be rendered off-screen and blurred, for nothing to show, on
    // the screen's first paint.
    titleShadow->setEnabled(progress > 0);
    const int offset = qRound(kRise * progress);
    m_titleHolder->layout()->setContentsMargins(0, kRise - offset, 0, offset);
}

void LoginView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous() || m_appeared) {
        return;
    }
    // Every appearance plays the entrance from the start, also when the same screen is
    // shown again in a window that was hidden.
    m_appeared = true;
    m_entrance->stop();
    setEntrance(0);
    m_button->setFocus();
    const int duration = Motion::duration(kEntranceMs);
    if (duration <= 0) {
        setEntrance(1);
        return;
    }
    m_entrance->setDuration(duration);
    m_entrance->setStartValue(0.0);
    m_entrance->setEndValue(1.0);
    m_entrance->start();
}

void LoginView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        m_appeared = false;
    }
}

void LoginView::paintEvent(QPaintEvent*) {
    // Drawn straight into the window at every paint, clipped to what needs painting: a kept
    // copy would cost a window-sized image for as long as the screen shows, and touching that
    // much fresh memory costs more at the first paint than drawing the scene does.
    QPainter p(this);
    drawLoginBackground(p, QSizeF(size()));
    QLinearGradient veil(0, 0, 0, height());
    veil.setColorAt(0.0, QColor(0, 0, 0, qRound(0.35 * 255)));
    veil.setColorAt(0.32, QColor(0, 0, 0, qRound(0.05 * 255)));
    veil.setColorAt(0.6, QColor(0, 0, 0, qRound(0.2 * 255)));
    veil.setColorAt(1.0, QColor(0, 0, 0, qRound(0.78 * 255)));
    p.fillRect(rect(), veil);
}

} // namespace quelm
