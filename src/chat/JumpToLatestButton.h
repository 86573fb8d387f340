#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace quelm {

// The round "Jump to latest" button that floats over the bottom of the message list. It
// springs in and out (scale and fade together).
class JumpToLatestButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 36;

    explicit JumpToLatestButton(QWidget* parent = nullptr);

    // Shows or hides it with the spring; a hidden button takes no clicks.
    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    qreal progress() const { return m_progress; }

    QSize sizeHint() const override { return {kSide + 2 * kShadowMargin, kSide + 2 * kShadowMargin}; }
    static constexpr int kShadowMargin = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void setProgress(qreal progress);

    bool m_shown = false;
    qreal m_progress = 0;
    QVariantAnimation* m_spring = nullptr;
};

} // namespace quelm
