#include "ui/NavigationStack.h"

#include "ui/FocusHandOff.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace quelm {

NavigationStack::NavigationStack(QWidget* root, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_bar = new QWidget(this);
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(8, 6, 8, 6);
    m_back = new QToolButton(m_bar);
    m_back->setObjectName(QStringLiteral("navigationBack"));
    m_back->setText(tr("Back"));
    m_back->setAutoRaise(true);
    m_back->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_back->setAccessibleName(tr("Back"));
    m_back->setFocusPolicy(Qt::StrongFocus);
    connect(m_back, &QToolButton::clicked, this, &NavigationStack::pop);
    // Escape and Alt+Left go back from anywhere on a pushed screen.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &NavigationStack::pop);
        m_backKeys.append(shortcut);
    }
    bar->addWidget(m_back);
    bar->addStretch(1);
    layout->addWidget(m_bar);

    auto* holder = new QWidget(this);
    m_stack = new QStackedLayout(holder);
    layout->addWidget(holder, 1);

    m_screens.append(root);
    m_stack->addWidget(root);
    updateBar();
}

NavigationStack* NavigationStack::of(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* stack = qobject_cast<NavigationStack*>(w)) {
            return stack;
        }
    }
    return nullptr;
}

void NavigationStack::push(QWidget* screen) {
    // The control that opened the screen takes the keyboard back when the screen goes.
    QWidget* focused = window()->focusWidget();
    const bool hadFocus = focused && isAncestorOf(focused);
    m_openers.append(hadFocus ? Opener{focused, focused->objectName()} : Opener{});
    m_screens.append(screen);
    m_stack->addWidget(screen);
    updateBar();
    // The keyboard enters the new screen at Back, never at one of the screen's controls (its
    // first may delete, and the Space that pushed it may be followed by another); Tab goes on
    // into the screen. Left to Qt it would pass from the hidden screen to the next control of
    // the window.
    if (hadFocus) {
        m_back->setFocus(Qt::OtherFocusReason);
    }
    m_stack->setCurrentWidget(screen);
}

void NavigationStack::pop() {
    if (m_screens.size() <= 1) {
        return;
    }
    QPointer<QWidget> top = m_screens.takeLast();
    const Opener opened = m_openers.takeLast();
    QWidget* focused = window()->focusWidget();
    const bool hadFocus = focused && isAncestorOf(focused);
    // Held by Back while the screens change, so Qt does not pass it out of the stack meanwhile.
    if (hadFocus) {
        m_back->setFocus(Qt::OtherFocusReason);
    }
    if (QWidget* current = m_screens.last()) {
        m_stack->setCurrentWidget(current);
    }
    // Back stays where it is while there is a screen to go back to; on the root screen the
    // keyboard goes to the control that opened the screen.
    if (hadFocus && (m_screens.size() == 1 || !m_back->hasFocus())) {
        QWidget* opener = opened.widget;
        if (!opener && !opened.name.isEmpty() && m_screens.last()) {
            opener = m_screens.last()->findChild<QWidget*>(opened.name);
        }
        if (opener && opener->isVisibleTo(window()) && opener->isEnabled()) {
            opener->setFocus(Qt::OtherFocusReason);
        } else {
            enterAtFallback();
        }
    }
    if (top) {
        m_stack->removeWidget(top);
        top->hide();
        top->deleteLater();
    }
    updateBar();
}

QWidget* NavigationStack::top() const {
    return m_screens.isEmpty() ? nullptr : m_screens.last().data();
}

QWidget* NavigationStack::root() const {
    return m_screens.isEmpty() ? nullptr : m_screens.first().data();
}

void NavigationStack::keyPressEvent(QKeyEvent* event) {
    // The same keys when a control asked to see them first (a list does for Escape) and let
    // them pass.
    const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
    const bool altLeft = event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier;
    if (depth() > 1 && (escape || altLeft)) {
        pop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NavigationStack::enterAtFallback() {
    if (m_screens.size() > 1) {
        return; // Back keeps it
    }
    if (QWidget* entrance = FocusHandOff::fallback(this)) {
        entrance->setFocus(Qt::OtherFocusReason);
    } else {
        setFocus(Qt::OtherFocusReason);
    }
}

void NavigationStack::updateBar() {
    m_bar->setVisible(m_screens.size() > 1);
    // On the root screen the keys stay with whatever else uses them.
    for (QShortcut* shortcut : std::as_const(m_backKeys)) {
        shortcut->setEnabled(m_screens.size() > 1);
    }
}

} // namespace quelm
