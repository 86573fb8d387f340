#pragma once

#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

namespace quelm {

// The floating panel of the search palette and the quick-ask panel: a frameless tool window
// above the others that takes the keyboard but is never the main window. It fades in and
// out; a showing cancels a fade-out still running, so a quick hide-then-show stays shown.
class SpotlightPanel : public QWidget {
    Q_OBJECT
public:
    explicit SpotlightPanel(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

    // Shows, raises and activates the panel and fades it in over fadeInMs.
    void present(int fadeInMs);
    // Fades out over fadeOutMs, then hides; nothing when already hidden.
    void dismiss(int fadeOutMs);
    bool isDismissing() const { return m_dismissing; }

    // The rectangle to place a panel on: the available area of the screen under the mouse,
    // else of the primary screen, else of the first screen.
    static QRect screenAreaUnderMouse();

signals:
    // The panel lost the keyboard to another window or application.
    void deactivated();
    // Shown, or hidden once a fade-out has ended.
    void shownChanged(bool visible);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* m_content;
    QPropertyAnimation* m_fade;
    bool m_dismissing = false;
    bool m_hadFocus = false;
};

} // namespace quelm
