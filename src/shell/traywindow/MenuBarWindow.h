// The tray icon's compact window: the frameless popup that a click on the tray icon opens.
#pragma once

#include <QElapsedTimer>
#include <QWidget>

class QScreen;

namespace quelm {

class AppState;
class MenuBarRoot;
class ScreenRegistry;

// The window that drops from the tray icon: frameless, hosting MenuBarRoot, gone as soon
// as another window takes the focus.
class MenuBarWindow : public QWidget {
    Q_OBJECT
public:
    MenuBarWindow(AppState& state, const ScreenRegistry& screens, QWidget* parent = nullptr);

    MenuBarRoot* root() const { return m_root; }

    // Shows the window next to the tray icon (anchor: the icon's rectangle, possibly empty),
    // or hides it when it is showing.
    void toggle(const QRect& anchor);
    void showAt(const QRect& anchor);

    QSize sizeHint() const override { return {420, 580}; }

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QScreen* screenForAnchor() const;
    void place();

    MenuBarRoot* m_root;
    QRect m_anchor;    // the tray icon's rectangle at the last showAt, possibly empty
    QPoint m_fallback; // the cursor's position then, for an empty anchor
    // The click on the tray icon first takes the focus away (hiding the window) and then
    // arrives as a toggle; a toggle right after such a hide must not show it again.
    QElapsedTimer m_sinceAutoHide;
};

} // namespace quelm
