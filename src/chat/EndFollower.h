#pragma once

#include <QObject>

#include <functional>

class QAbstractScrollArea;
class QVariantAnimation;

namespace quelm {

// Whether a scrolled list follows its newest content ("stick to bottom"), and the glide that
// takes it to the end. It also moves the list's scroll position for the list, so that a scroll
// of the user's tells itself apart: one away from the end stops following, one back to it
// resumes it. The list says how tall its content is and where the end is; this aims the glide at
// an end that may move while it runs.
class EndFollower : public QObject {
    Q_OBJECT
public:
    // contentHeight: the whole content's; bottomValue: the scroll position that shows the end.
    EndFollower(QAbstractScrollArea* area, std::function<int()> contentHeight,
                std::function<int()> bottomValue);

    bool followsEnd() const { return m_followsEnd; }
    // Whether the list may follow at all (and offer "Jump to latest").
    void setFollowsEnd(bool follows) { m_followsEnd = follows; }
    bool sticks() const { return m_stick; }
    // Never sticks where it does not follow; stops the glide when it lets go.
    void setSticks(bool stick);

    // Glides from the scroll position `from` to the end (ease-out) in `durationMs`.
    void glide(int from, int durationMs);
    void stopGlide();
    bool isGliding() const;

    // The scroll range for the content's height now, and a position in it; neither is taken
    // for a scroll of the user's.
    void updateRange();
    void setValue(int value);

signals:
    void sticksChanged();

private:
    void onUserScrollAction();

    QAbstractScrollArea* m_area;
    std::function<int()> m_contentHeight;
    std::function<int()> m_bottomValue;
    bool m_followsEnd = true;
    bool m_stick = true;
    bool m_programmaticScroll = false;
    QVariantAnimation* m_scrollAnimation = nullptr;
    int m_scrollStart = 0;
};

} // namespace quelm
