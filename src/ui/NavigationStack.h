#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QStackedLayout;
class QToolButton;

namespace quelm {

// A stack of screens with its root at the bottom: a screen pushes the next one onto the
// stack it lives in, and a back control returns to the one below.
class NavigationStack : public QWidget {
    Q_OBJECT
public:
    explicit NavigationStack(QWidget* root, QWidget* parent = nullptr);

    // The stack that holds this widget (searching its parents), or null.
    static NavigationStack* of(QWidget* widget);

    void push(QWidget* screen);
    // Removes the top screen; the root stays.
    void pop();
    int depth() const { return int(m_screens.size()); }
    QWidget* top() const;
    QWidget* root() const;

signals:
    void depthChanged(int depth);

private:
    void updateBar();

    QList<QPointer<QWidget>> m_screens;
    QStackedLayout* m_stack;
    QWidget* m_bar;
    QToolButton* m_back;
};

} // namespace quelm
