#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QPropertyAnimation;

namespace quelm {

// The floating panel of the search palette and the quick-ask panel: a frameless tool window
// above the others that takes the keyboard but is never the main window. It fades in and
// out; a showing cancels a fade-out still running, so a quick hide-then-show stays shown.
// Having no frame, it moves when dragged by its background and resizes when dragged by its
// edges.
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

    // How far in from each edge a press resizes the panel.
    static constexpr int kResizeBand = 6;
    // The edges a point of the panel lies on, for a resize; none inside the band.
    Qt::Edges edgesAt(const QPoint& pos) const;
    // Whether the desktop draws translucent windows. Without a compositor the corners outside
    // the rounded plate would show black, so the window is cut to the plate's shape instead.
    // The default asks the X server whether a compositing manager holds its selection.
    void setCompositingProbe(std::function<bool()> probe);
    static bool desktopComposites();

signals:
    // The panel lost the keyboard to another window or application.
    void deactivated();
    // Escape was pressed, wherever the focus is in the panel; the key goes no further.
    void escapePressed();

protected:
    // Watches the panel's window: a press on an edge must win over the control beneath it, and
    // Escape must reach the panel whichever control has the focus (a button or the transcript
    // would let it go unheard).
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A press that no control took lands here: the background, which drags the panel.
    void mousePressEvent(QMouseEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A move (no edges) or a resize by the edges held, which the panel runs itself.
    struct Gesture {
        bool active = false;
        Qt::Edges edges;
        QPoint startPointer;
        QRect startGeometry;
    };
    void startGesture(Qt::Edges edges, const QPoint& pointer);
    void followGesture(const QPoint& pointer);
    void showEdgeCursor(Qt::Edges edges, const QPoint& pos);

    void updateCornerMask();

    std::function<bool()> m_composites = &SpotlightPanel::desktopComposites;
    bool m_cutCorners = false;
    QWidget* m_content;
    Gesture m_gesture;
    bool m_watchingWindow = false;
    bool m_edgeCursorShown = false;
    QPropertyAnimation* m_fade;
    bool m_dismissing = false;
    bool m_hadFocus = false;
};

} // namespace quelm
