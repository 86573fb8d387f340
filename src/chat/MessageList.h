#pragma once

#include "chat/EndFollower.h"
#include "chat/KeptAliveRows.h"
#include "chat/MessageListRows.h"
#include "chat/RowModelFeed.h"
#include "ui/Style.h"

#include <QAbstractScrollArea>
#include <QEvent>

#include <functional>
#include <vector>

class QAbstractItemModel;

namespace quelm {

class JumpToLatestButton;
class ListDragWatcher;
class ListTabOrder;
class RowScreen;

// The scrolled column of message rows, at most Style::kChatColumnWidth wide. Rows are built
// lazily: only those near the viewport exist; the others are represented by their cached (or
// estimated) heights. A row that grows re-lays-out only itself and the rows' positions after it.
//
// It also owns following the newest content ("stick to bottom"): while following, growing
// content keeps the end in view. A drag of 3 px or more inside the list, or a user scroll away
// from the end (wheel, scroll bar, keys), stops following; scrolling back to the end by hand,
// a new last message and "Jump to latest" resume it. While not following, the row at the top
// edge keeps its place on screen: rows above it that change height move the scroll position
// along, and the row itself growing moves nothing.
class MessageList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kRowSpacing = 28;
    static constexpr int kSidePadding = 28;
    static constexpr int kTopPadding = 28;
    static constexpr int kBottomPadding = 96;
    static constexpr int kAnchorHeight = 1;
    static constexpr int kDragThreshold = 3;
    static constexpr int kScrollAnimationMs = 200;
    static constexpr int kRowAnimationMs = 250;

    // The room around and between the rows. The chat screen's by default: the end that
    // following keeps in view is a row gap and the anchor below the last row, and the reader can
    // scroll a little past it.
    struct Insets {
        int side = kSidePadding;
        int top = kTopPadding;
        int spacing = kRowSpacing;
        int end = kRowSpacing + kAnchorHeight; // from the last row's bottom to the end shown
        int overscroll = kBottomPadding;       // past the end shown
        int maxColumnWidth = Style::kChatColumnWidth;
    };

    // Builds the widget of row `index`; the list parents, places and eventually deletes it.
    using RowFactory = std::function<QWidget*(int index, QWidget* parent)>;
    // A guess of a row's height at a width, used until the row has been built once.
    using HeightEstimator = MessageListRows::HeightEstimator;
    // Shows the model's new data of row `index` on its built widget; false when the widget
    // cannot show it (it stands for another message now), and the row is built again.
    using RowUpdater = std::function<bool(int index, QWidget* row)>;

    explicit MessageList(QWidget* parent = nullptr);
    ~MessageList() override;

    void setRowFactory(RowFactory factory) { m_factory = std::move(factory); }
    void setRowUpdater(RowUpdater updater) { m_updater = std::move(updater); }
    // One row per row of the model, following its signals: rows inserted, removed and reset
    // as they come; a row's data changes reach its widget at most once a frame, the first one
    // at once.
    void setModel(const QAbstractItemModel* model);
    // Hands the rows the data changes still waiting for the frame's end now.
    void flushChanges();
    bool hasPendingChanges() const { return !m_feed->isEmpty(); }
    // The monotonic clock in ms that the once-a-frame limit counts on (the system's by default).
    void setFrameClock(std::function<qint64()> nowMs) { m_feed->setClock(std::move(nowMs)); }
    void setHeightEstimator(HeightEstimator estimator) { m_rows.setEstimator(std::move(estimator)); }
    // Rows for which this holds are kept when they leave the viewport (an open edit box).
    void setKeepAlive(std::function<bool(QWidget*)> keepAlive) { m_keptAlive.setTest(std::move(keepAlive)); }
    void setInsets(const Insets& insets);
    // A list that never follows the newest content keeps the reader's place whatever grows and
    // offers no "Jump to latest"; only scrollToBottom moves it to the end.
    void setFollowsEnd(bool follows);
    // The screen the list is on, whose background the viewport draws itself (so that Qt can
    // scroll by copying pixels) and whose background fading rows show; none by default.
    void setScreen(RowScreen* screen);

    // What happened to the rows' data.
    void resetRows(int count);
    void insertRow(int index);
    void removeRow(int index);
    // Rows first to last (inclusive) came or went as one change: none of those that come is
    // built before the layout finds it near the viewport.
    void insertRows(int first, int last);
    void removeRows(int first, int last);
    // The row's content changed: it is measured again.
    void rowChanged(int index);
    // The row stands for another message now: it is built again.
    void replaceRow(int index);

    int rowCount() const { return m_rows.count(); }
    QWidget* rowWidget(int index) const;
    int builtRowCount() const;
    // Built rows in index order.
    void forEachBuiltRow(const std::function<void(int, QWidget*)>& fn) const;
    int rowTop(int index);
    int rowHeight(int index) const;
    int columnWidth() const;
    int contentHeight();

    bool stickToBottom() const { return m_follow->sticks(); }
    void setStickToBottom(bool stick);
    // The user is about to expand or collapse something inside a row (a tool call): following
    // would scroll by the change and move what was clicked away from the pointer, so the list
    // of `inside` (if any) stops following and keeps its rows in place instead.
    static void holdPlaceOf(QWidget* inside);
    // The scroll position that shows the end of the list (the bottom anchor).
    int bottomScrollValue();
    bool isShowingEnd();
    // Scrolls so that the bottom anchor meets the bottom edge (animated: ease-out, 0.2 s unless
    // told otherwise).
    void scrollToBottom(bool animated, int durationMs = kScrollAnimationMs);
    // Follow again and scroll to the end, animated.
    void jumpToLatest();
    // Any change of a drag of at least 3 px inside the list.
    void onDragChanged();
    // Lays the rows out now instead of at the next turn of the event loop.
    void relayoutNow() { relayout(); }
    JumpToLatestButton* jumpButton() const { return m_jump; }

signals:
    // The rows were measured to another total height (a list sized to its content follows it).
    void contentHeightChanged(int height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Tab and Shift+Tab among the rows' controls go in reading order, top to bottom, building
    // and scrolling to the rows out of view on the way (ListTabOrder).
    bool focusNextPrevChild(bool next) override;

private:
    using Row = MessageListRows::Row;
    using Anchor = MessageListRows::Anchor;

    // The row at the top edge of the viewport, where the reader's view starts.
    Anchor topAnchor();
    int measure(QWidget* widget) const;
    void build(int index);
    void discard(Row& row);
    void relayout();
    void scheduleRelayout();
    static QEvent::Type relayoutEvent();
    // Builds some of the rows around the screen that the last layout left unbuilt.
    void scheduleFill();
    void fillOverscan();
    static QEvent::Type fillEvent();
    void updateJumpButton();
    // The row whose widget holds `widget`; -1 when none does.
    int rowOf(const QWidget* widget) const;
    // Scrolls until the row's edge comes into view, where the layout builds it.
    void scrollToRow(int index);
    void animateInsert(int index);
    void fadeOutGhost(QWidget* widget);
    void onDataChanged(int first, int last);
    void applyChanges(const std::vector<int>& changed);

    RowFactory m_factory;
    RowUpdater m_updater;
    // The model's rows, and those whose data changed since their widgets last took it.
    RowModelFeed* m_feed = nullptr;

    MessageListRows m_rows;
    // The rows laid out by the last pass (near the viewport).
    int m_first = 0;
    int m_last = -1;
    // Rows kept built away from the viewport (an open edit box).
    KeptAliveRows m_keptAlive;

    Insets m_insets;
    int m_reportedContentHeight = -1;
    bool m_inLayout = false;
    bool m_layoutAgain = false;
    bool m_relayoutPending = false;
    bool m_fillPending = false;
    bool m_overscan = false; // rows beyond the viewport are built once the list has been painted
    bool m_overscanPending = false;
    EndFollower* m_follow = nullptr;

    ListDragWatcher* m_drag = nullptr;
    ListTabOrder* m_tabOrder = nullptr;
    JumpToLatestButton* m_jump = nullptr;
    RowScreen* m_screen = nullptr;
};

} // namespace quelm
