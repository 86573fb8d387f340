#include "ui/NavigationStack.h"

#include <QHBoxLayout>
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
    connect(m_back, &QToolButton::clicked, this, &NavigationStack::pop);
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
    m_screens.append(screen);
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    updateBar();
    emit depthChanged(depth());
}

void NavigationStack::pop() {
    if (m_screens.size() <= 1) {
        return;
    }
    QPointer<QWidget> top = m_screens.takeLast();
    if (top) {
        m_stack->removeWidget(top);
        top->deleteLater();
    }
    if (QWidget* current = m_screens.last()) {
        m_stack->setCurrentWidget(current);
    }
    updateBar();
    emit depthChanged(depth());
}

QWidget* NavigationStack::top() const {
    return m_screens.isEmpty() ? nullptr : m_screens.last().data();
}

QWidget* NavigationStack::root() const {
    return m_screens.isEmpty() ? nullptr : m_screens.first().data();
}

void NavigationStack::updateBar() {
    m_bar->setVisible(m_screens.size() > 1);
}

} // namespace quelm
