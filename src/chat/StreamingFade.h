#pragma once

#include <QWidget>

namespace quelm {

// Laid over an answer that is still streaming in: its lowest 14 % fades to a quarter of its
// opacity. Drawn as the screen's own background, fading in, over the text rather than as an
// opacity mask on the answer, which would render the whole (possibly very tall) answer off
// screen on every repaint. It takes no input.
class StreamingFade : public QWidget {
    Q_OBJECT
public:
    // Follows `target`'s geometry; `target` must be a sibling below it.
    explicit StreamingFade(QWidget* target, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ChatView* chatView() const;

    QWidget* m_target;
};

} // namespace quelm
