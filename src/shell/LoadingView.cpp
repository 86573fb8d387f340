/*
 * Shows a spinner and "Loading…", with a Cancel button and an Escape shortcut that both emit
 * cancelRequested. Both stay off until setCancellable(true). The button's hidden flag is the one
 * record of whether the view can be cancelled. Cancel gets the focus when the view becomes
 * cancellable while visible, or when the program shows it while it is cancellable.
 */
#include "shell/LoadingView.h"

#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/TextButton.h"

#include <QLabel>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quelm {

LoadingView::LoadingView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("loadingView"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(new Spinner(32, this), 0, Qt::AlignHCenter);
    auto* text = new QLabel(tr("Loading…"), this);
    text->setObjectName(QStringLiteral("loadingText"));
    text->setTextFormat(Qt::PlainText);
    text->setFont(Style::font(13));
    Style::setTextColor(text, Style::secondary());
    layout->addWidget(text, 0, Qt::AlignHCenter);

    m_cancel = new TextButton(tr("Cancel"), TextButton::Kind::Borderless, this);
    m_cancel->setObjectName(QStringLiteral("cancelSignInButton"));
    m_cancel->setAccessibleName(tr("Cancel sign-in"));
    // Hidden until setCancellable(true); isCancellable reads this flag back.
    m_cancel->setHidden(true);
    connect(m_cancel, &QAbstractButton::clicked, this, &LoadingView::cancelRequested);
    layout->addSpacing(4);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    // Whatever in the window has the keyboard: the spinner is all there is to see.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Enabled together with the button, so Escape cancels only while Cancel is offered.
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, &LoadingView::cancelRequested);
}

void LoadingView::setCancellable(bool cancellable) {
    m_cancel->setHidden(!cancellable);
    m_escape->setEnabled(cancellable);
    // While not yet visible, showEvent gives the focus instead.
    if (cancellable && isVisible()) {
        m_cancel->setFocus();
    }
}

void LoadingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system; only a show by the program moves the focus.
    if (!event->spontaneous() && isCancellable()) {
        m_cancel->setFocus();
    }
}

bool LoadingView::isCancellable() const {
    // isHidden reports the explicit hide flag, so this holds before the view itself is shown.
    return !m_cancel->isHidden();
}

} // namespace quelm
