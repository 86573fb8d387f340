#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QShortcut;
class QStackedLayout;
class QToolButton;

namespace quelm {

// A stack of screens with its root at the bottom: a screen pushes the next one onto the
// stack it lives in, and a back control (or Escape, or Alt+Left) returns to the one below,
// the keyboard to the control that opened the screen. A pushed screen is entered with the
// keyboard on Back, which changes nothing; Tab goes on into the screen.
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

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateBar();
    // Back on the root screen without the control that opened the screen left: the keyboard
    // goes to the fallback around the stack (the section's row), else the stack holds it; never
    // to a control of the screen.
    void enterAtFallback();

    QList<QPointer<QWidget>> m_screens;
    // Per pushed screen, the control that had the keyboard when it was pushed, and its name
    // for when the screen below has rebuilt it meanwhile.
    struct Opener {
        QPointer<QWidget> widget;
        QString name;
    };
    QList<Opener> m_openers;
    QStackedLayout* m_stack;
    QWidget* m_bar;
    QToolButton* m_back;
    QList<QShortcut*> m_backKeys;
};

} // namespace quelm
