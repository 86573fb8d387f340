/*
 * Keeps a scroll area's vertical bar in step with content whose end keeps moving, and tells the
 * user's scrolls apart from its own. setValue and updateRange raise m_programmaticScroll around
 * every call to the bar, so onUserScrollAction ignores those calls. A user action then sticks or
 * lets go depending on whether it lands at the end.
 */
#include "chat/EndFollower.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace quelm {

EndFollower::EndFollower(QAbstractScrollArea* area, std::function<int()> contentHeight,
                         std::function<int()> bottomValue)
    : QObject(area)
    , m_area(area)
    , m_contentHeight(std::move(contentHeight))
    , m_bottomValue(std::move(bottomValue)) {
    connect(area->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            &EndFollower::onUserScrollAction);

    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setStartValue(0.0);
    m_scrollAnimation->setEndValue(1.0);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) {
        // The end moves while an answer streams in: aim at where it is now.
        const int target = m_bottomValue();
        // From far away, the glide covers only the last screenful: every row passed on the way
        // would be built for one frame of it.
        const int reach = std::max(1, m_area->viewport()->height());
        // Example: with a viewport of 500, the end at 10000 and a glide from 0, the start clamps
        // to 9500. When the eased t is 0.5, the value is 9750.
        const int start = std::clamp(m_scrollStart, target - reach, target + reach);
        setValue(start + qRound((target - start) * t.toReal()));
    });
    connect(m_scrollAnimation, &QVariantAnimation::finished, this, [this] {
        // The last frame may lag behind an end that has moved since. stop does not emit finished,
        // so a glide cut short by letting go is not snapped.
        if (m_stick) {
            setValue(m_bottomValue());
        }
    });
}

void EndFollower::setSticks(bool stick) {
    // A follower that does not follow always reads false here.
    stick = stick && m_followsEnd;
    if (m_stick == stick) {
        return;
    }
    m_stick = stick;
    if (!stick) {
        m_scrollAnimation->stop();
    }
    emit sticksChanged();
}

void EndFollower::glide(int from, int durationMs) {
    m_scrollStart = from;
    m_scrollAnimation->setDuration(durationMs);
    m_scrollAnimation->start();
}

void EndFollower::stopGlide() {
    m_scrollAnimation->stop();
}

bool EndFollower::isGliding() const {
    return m_scrollAnimation->state() == QAbstractAnimation::Running;
}

void EndFollower::updateRange() {
    QScrollBar* bar = m_area->verticalScrollBar();
    QWidget* viewport = m_area->viewport();
    // Content 1200 tall in a 500 viewport gives 700; content shorter than the viewport gives 0.
    const int max = std::max(0, m_contentHeight() - viewport->height());
    if (bar->maximum() != max || bar->pageStep() != viewport->height()) {
        // The flag is restored rather than cleared, because setValue calls this with the flag
        // already raised.
        const bool was = m_programmaticScroll;
        m_programmaticScroll = true;
        // The page step is floored at 1 for a zero-height viewport.
        bar->setPageStep(std::max(1, viewport->height()));
        bar->setRange(0, max);
        m_programmaticScroll = was;
    }
}

void EndFollower::setValue(int value) {
    QScrollBar* bar = m_area->verticalScrollBar();
    // The range is set first, so the value is not clamped to a stale maximum.
    updateRange();
    const bool was = m_programmaticScroll;
    m_programmaticScroll = true;
    bar->setValue(value);
    m_programmaticScroll = was;
}

void EndFollower::onUserScrollAction() {
    if (m_programmaticScroll) {
        return;
    }
    // The slider already holds the position this action is about to apply.
    const int target = m_area->verticalScrollBar()->sliderPosition();
    // A position at or past the end sticks; anywhere above it lets go.
    setSticks(target >= m_bottomValue());
}

} // namespace quelm
