#include "chat/MessageList.h"

#include "chat/JumpToLatestButton.h"
#include "chat/ListDragWatcher.h"
#include "chat/ListTabOrder.h"
#include "chat/RowMotion.h"
#include "chat/RowScreen.h"
#include "ui/FocusIntoView.h"
#include "ui/Motion.h"
#include "ui/Style.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <tuple>
#include <utility>

namespace quelm {

namespace {
constexpr int kMinColumnWidth = 120;
constexpr int kMaxLayoutPasses = 12;
} // namespace

MessageList::MessageList(QWidget* parent)
    : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("messageList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(40);
    m_follow = new EndFollower(
        this, [this] { return contentHeight(); }, [this] { return bottomScrollValue(); });
    connect(m_follow, &EndFollower::sticksChanged, this, &MessageList::updateJumpButton);
    m_rows.setGaps(m_insets.top, m_insets.spacing);

    m_jump = new JumpToLatestButton(this);
    connect(m_jump, &QAbstractButton::clicked, this, &MessageList::jumpToLatest);

    m_drag = new ListDragWatcher(viewport(), kDragThreshold, this);
    connect(m_drag, &ListDragWatcher::dragged, this, &MessageList::onDragChanged);

    ListTabOrder::Rows rows;
    rows.count = [this] { return rowCount(); };
    rows.rowOf = [this](const QWidget* widget) { return rowOf(widget); };
    rows.widget = [this](int index) { return rowWidget(index); };
    rows.canScroll = [this] { return !m_inLayout && isVisible(); };
    rows.scrollTo = [this](int index) { scrollToRow(index); };
    rows.passOn = [this](bool next) { return QAbstractScrollArea::focusNextPrevChild(next); };
    // Before the control reached is scrolled to (below): Tab from outside may pass it over.
    m_tabOrder = new ListTabOrder(this, std::move(rows));
    // A control of a row that takes the keyboard out of view (a long question's pencil) is
    // scrolled in as a scroll of the user's.
    new FocusIntoView(this);

    m_feed = new RowModelFeed({[this](int count) { resetRows(count); },
                               [this](int first, int last) { insertRows(first, last); },
                               [this](int first, int last) { removeRows(first, last); },
                               [this](int first, int last) { onDataChanged(first, last); },
                               [this](const std::vector<int>& changed) { applyChanges(changed); }},
                              this);
}

MessageList::~MessageList() = default;

// ---------------------------------------------------------------- data

void MessageList::resetRows(int count) {
    m_follow->stopGlide();
    for (Row& row : m_rows) {
        discard(row);
    }
    m_rows.reset(count);
    m_first = 0;
    m_last = -1;
    m_keptAlive.clear();
    // The new transcript's first picture waits only for the rows it shows, as the first one did.
    m_overscan = false;
    if (m_follow->sticks()) {
        // A whole new transcript opens at its end, without scrolling through it.
        m_follow->updateRange();
        m_follow->setValue(bottomScrollValue());
    } else if (!m_follow->followsEnd()) {
        // ... and where the list never follows, at its top.
        m_follow->updateRange();
        m_follow->setValue(0);
    }
    relayout();
}

void MessageList::setModel(const QAbstractItemModel* model) {
    m_feed->setModel(model);
}

void MessageList::onDataChanged(int first, int last) {
    first = std::max(0, first);
    last = std::min(last, rowCount() - 1);
    for (int i = first; i <= last; ++i) {
        Row& row = m_rows[i];
        if (!row.widget) {
            // Built from the new data when it comes into view; until then its height is a guess.
            m_rows.estimateAgain(i);
            continue;
        }
        m_feed->add(i);
    }
    m_feed->schedule();
}

void MessageList::flushChanges() {
    m_feed->flush();
}

void MessageList::applyChanges(const std::vector<int>& changed) {
    for (int i : changed) {
        if (i < 0 || i >= rowCount() || !m_rows[i].widget) {
            continue;
        }
        if (m_updater && m_updater(i, m_rows[i].widget)) {
            rowChanged(i);
        } else {
            replaceRow(i);
        }
    }
}

void MessageList::insertRow(int index) {
    index = std::clamp(index, 0, rowCount());
    insertRows(index, index);
}

void MessageList::insertRows(int first, int last) {
    first = std::clamp(first, 0, rowCount());
    const int count = last - first + 1;
    if (count <= 0) {
        return;
    }
    m_rows.insert(first, last);
    // The laid-out range shifts with the rows.
    if (first <= m_last) {
        m_last += count;
    }
    if (first < m_first) {
        m_first += count;
    }
    if (count == 1) {
        // A new message: built at once so that it can move into its place. Many rows at once
        // (another version's messages) are built by the layout, only those it shows.
        m_first = std::min(m_first, first);
        m_last = std::max(m_last, first);
        build(first);
        animateInsert(first);
    }
    scheduleRelayout();
}

void MessageList::removeRow(int index) {
    removeRows(index, index);
}

void MessageList::removeRows(int first, int last) {
    first = std::max(0, first);
    last = std::min(last, rowCount() - 1);
    const int count = last - first + 1;
    if (count <= 0) {
        return;
    }
    for (int i = first; i <= last; ++i) {
        Row& row = m_rows[i];
        if (row.widget && row.widget->isVisible()) {
            fadeOutGhost(row.widget);
        }
        discard(row);
    }
    m_rows.erase(first, last);
    const auto shifted = [&](int index) {
        if (index > last) {
            return index - count;
        }
        return index >= first ? first - 1 : index;
    };
    m_last = shifted(m_last);
    m_first = m_first > last ? m_first - count : std::min(m_first, first);
    scheduleRelayout();
}

void MessageList::rowChanged(int index) {
    if (index < 0 || index >= rowCount()) {
        return;
    }
    m_rows[index].dirty = true;
    scheduleRelayout();
}

void MessageList::replaceRow(int index) {
    if (index < 0 || index >= rowCount()) {
        return;
    }
    Row& row = m_rows[index];
    const bool wasBuilt = row.widget != nullptr;
    discard(row);
    row.dirty = true;
    if (wasBuilt) {
        build(index);
    }
    scheduleRelayout();
}

QWidget* MessageList::rowWidget(int index) const {
    return index >= 0 && index < rowCount() ? m_rows[index].widget.data() : nullptr;
}

int MessageList::builtRowCount() const {
    return static_cast<int>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.widget; }));
}

void MessageList::forEachBuiltRow(const std::function<void(int, QWidget*)>& fn) const {
    for (int i = 0; i < rowCount(); ++i) {
        if (m_rows[i].widget) {
            fn(i, m_rows[i].widget);
        }
    }
}

int MessageList::rowTop(int index) {
    m_rows.ensureTops();
    return index >= 0 && index < rowCount() ? m_rows.top(index) : 0;
}

int MessageList::rowHeight(int index) const {
    return index >= 0 && index < rowCount() ? m_rows[index].height : 0;
}

// ---------------------------------------------------------------- geometry

int MessageList::columnWidth() const {
    return std::max(kMinColumnWidth,
                    std::min(m_insets.maxColumnWidth, viewport()->width() - 2 * m_insets.side));
}

MessageList::Anchor MessageList::topAnchor() {
    return m_rows.anchorAt(verticalScrollBar()->value());
}

int MessageList::contentHeight() {
    return m_rows.rowsEnd() + m_insets.end + m_insets.overscroll;
}

int MessageList::bottomScrollValue() {
    return std::max(0, contentHeight() - m_insets.overscroll - viewport()->height());
}

bool MessageList::isShowingEnd() {
    return verticalScrollBar()->value() >= bottomScrollValue();
}

int MessageList::measure(QWidget* widget) const {
    const int width = columnWidth();
    int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : -1;
    if (height < 0) {
        height = widget->sizeHint().height();
    }
    return std::max(1, height);
}

// ---------------------------------------------------------------- rows

void MessageList::build(int index) {
    Row& row = m_rows[index];
    if (row.widget || !m_factory) {
        return;
    }
    QWidget* widget = m_factory(index, viewport());
    if (!widget) {
        return;
    }
    widget->setParent(viewport());
    row.widget = widget;
    row.dirty = true;
}

void MessageList::discard(Row& row) {
    if (!row.widget) {
        return;
    }
    QWidget* widget = row.widget;
    row.widget = nullptr;
    widget->hide();
    // Not deleted at once: the row may be inside one of its own click handlers.
    widget->deleteLater();
}

void MessageList::scheduleRelayout() {
    // Our own requests say which rows changed; Qt's LayoutRequest does not (see viewportEvent).
    if (!m_relayoutPending) {
        m_relayoutPending = true;
        QCoreApplication::postEvent(viewport(), new QEvent(relayoutEvent()));
    }
}

QEvent::Type MessageList::relayoutEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type MessageList::fillEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void MessageList::scheduleFill() {
    if (!m_fillPending) {
        m_fillPending = true;
        QCoreApplication::postEvent(viewport(), new QEvent(fillEvent()));
    }
}

void MessageList::fillOverscan() {
    if (!isVisible() || m_inLayout) {
        return;
    }
    const int value = verticalScrollBar()->value();
    const int screenEnd = value + viewport()->height();
    const bool built = m_rows.buildAhead(m_first, m_last, value, screenEnd, [this](int i) { build(i); });
    if (built) {
        // Measures and places them, keeping what the reader sees where it is (and asks for
        // another turn while some are left).
        relayout();
    }
}

void MessageList::relayout() {
    if (m_inLayout) {
        m_layoutAgain = true;
        return;
    }
    if (!isVisible()) {
        // Rows are built when the list is shown, at the size it is shown at (showEvent): built
        // now, they would be laid out for a size the list does not have yet, and then again.
        return;
    }
    m_inLayout = true;
    // While free, what the reader sees stays where it is: the row at the top edge and the offset
    // into it are kept. Rows above it that change height move it, and the position follows; the
    // row itself growing (an answer streaming in while its start is read) moves nothing.
    const Anchor anchor = m_follow->sticks() ? Anchor() : topAnchor();
    const int width = columnWidth();
    m_rows.setWidth(width);

    const int viewportHeight = viewport()->height();
    // Rows around the viewport are built ahead of a scroll; until the list has first been
    // painted only what it shows is, so that the first picture is not kept waiting for rows
    // nobody sees yet.
    const int overscan = m_overscan ? std::max(200, viewportHeight / 2) : 0;
    int first = 0;
    int last = -1;
    // Every row that may be built: the last pass's range and whatever this one passes over.
    int touchedFirst = m_first;
    int touchedLast = m_last;
    bool unbuiltAround = false;
    for (int pass = 0; pass < kMaxLayoutPasses; ++pass) {
        m_layoutAgain = false;
        m_rows.ensureTops();
        m_follow->updateRange();
        if (m_follow->sticks() && !m_follow->isGliding()) {
            m_follow->setValue(bottomScrollValue());
        } else if (anchor.row >= 0 && anchor.row < rowCount()) {
            m_follow->setValue(m_rows.top(anchor.row) + anchor.offset);
        }
        const int value = verticalScrollBar()->value();
        // Rows that reach into [value - overscan, value + height + overscan).
        std::tie(first, last) = m_rows.reaching(value - overscan, value + viewportHeight + overscan);

        bool changed = false;
        touchedFirst = std::min(touchedFirst, first);
        touchedLast = std::max(touchedLast, last);
        for (int i = first; i <= last; ++i) {
            // Only the rows on screen are built now; those around it follow a few per turn
            // (fillOverscan), so that a jump far away builds one screenful in one event.
            const bool onScreen =
                m_rows.top(i) < value + viewportHeight && m_rows.top(i) + m_rows[i].height > value;
            if (onScreen) {
                build(i);
            } else if (!m_rows[i].widget) {
                unbuiltAround = true;
            }
            Row& row = m_rows[i];
            if (!row.widget || !row.dirty) {
                continue;
            }
            row.dirty = false;
            const int height = measure(row.widget);
            row.measuredWidth = width;
            if (height != row.height) {
                row.height = height;
                m_rows.invalidateFrom(i + 1);
                changed = true;
            }
        }
        if (!changed && !m_layoutAgain) {
            break;
        }
    }

    // Rows far from the viewport give their widgets back; their heights stay. Only the rows
    // of the last pass can be built (and the few kept alive), so the cost follows the viewport,
    // not the transcript.
    const auto release = [&](int i) {
        Row& row = m_rows[i];
        if (!row.widget || (i >= first && i <= last)) {
            return;
        }
        if (m_keptAlive.keep(row.widget)) {
            row.dirty = true; // measured again when it comes back
            return;
        }
        discard(row);
    };
    for (int i = std::max(0, touchedFirst); i <= touchedLast && i < rowCount(); ++i) {
        release(i);
    }
    m_keptAlive.prune([&](QWidget* kept) {
        // No longer needed away from the viewport (rare): find it and let it go.
        for (int i = 0; i < rowCount(); ++i) {
            if (m_rows[i].widget == kept) {
                release(i);
                break;
            }
        }
    });

    const int value = verticalScrollBar()->value();
    const int x = (viewport()->width() - width) / 2;
    for (int i = first; i <= last && i < rowCount(); ++i) {
        Row& row = m_rows[i];
        if (!row.widget) {
            continue;
        }
        const int y = m_rows.top(i) - value + qRound(row.insertOffset);
        const QRect geometry(x, y, width, row.height);
        if (row.widget->geometry() != geometry) {
            row.widget->setGeometry(geometry);
        }
        if (!row.widget->isVisible()) {
            row.widget->show();
        }
    }
    m_first = first;
    m_last = last;
    updateJumpButton();
    m_inLayout = false;
    if (unbuiltAround) {
        scheduleFill();
    }
    const int height = contentHeight();
    if (height != m_reportedContentHeight) {
        m_reportedContentHeight = height;
        emit contentHeightChanged(height);
    }
}

void MessageList::animateInsert(int index) {
    RowMotion::slideIn(m_rows[index].widget, m_screen, viewport(), kRowAnimationMs, this,
                       [this](QWidget* row, qreal offset) {
                           for (int i = rowCount() - 1; i >= 0; --i) {
                               if (m_rows[i].widget == row) {
                                   m_rows[i].insertOffset = offset;
                                   break;
                               }
                           }
                           scheduleRelayout();
                       });
}

void MessageList::fadeOutGhost(QWidget* widget) {
    RowMotion::fadeOutGhost(widget, viewport(), kRowAnimationMs);
}

// ---------------------------------------------------------------- following

void MessageList::holdPlaceOf(QWidget* inside) {
    for (QWidget* w = inside ? inside->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* list = qobject_cast<MessageList*>(w)) {
            list->setStickToBottom(false);
            return;
        }
    }
}

void MessageList::setInsets(const Insets& insets) {
    m_insets = insets;
    m_rows.setGaps(insets.top, insets.spacing);
    m_rows.forgetWidth(); // every row is measured again at the new column width
    scheduleRelayout();
}

void MessageList::setFollowsEnd(bool follows) {
    m_follow->setFollowsEnd(follows);
    setStickToBottom(follows);
}

void MessageList::setStickToBottom(bool stick) {
    m_follow->setSticks(stick);
}

void MessageList::scrollToBottom(bool animated, int durationMs) {
    m_follow->stopGlide();
    const int duration = animated ? Motion::duration(durationMs) : 0;
    if (duration <= 0) {
        relayout();
        m_follow->setValue(bottomScrollValue());
        relayout();
        return;
    }
    m_follow->glide(verticalScrollBar()->value(), duration);
}

void MessageList::jumpToLatest() {
    setStickToBottom(true);
    scrollToBottom(true);
}

void MessageList::onDragChanged() {
    setStickToBottom(false);
}

void MessageList::updateJumpButton() {
    m_jump->setShown(m_follow->followsEnd() && !m_follow->sticks() && rowCount() > 0);
    const QRect area = viewport()->geometry();
    const QSize size = m_jump->size();
    const int x = area.x() + (area.width() - size.width()) / 2;
    const int y =
        area.y() + area.height() - 8 - JumpToLatestButton::kSide - JumpToLatestButton::kShadowMargin;
    m_jump->move(x, y);
    m_jump->raise();
}

// ---------------------------------------------------------------- events

void MessageList::paintEvent(QPaintEvent* event) {
    if (!m_overscan && !m_overscanPending) {
        // On the next turn: the rest of the window is painted and flushed by then.
        m_overscanPending = true;
        QTimer::singleShot(0, this, [this] {
            m_overscanPending = false;
            m_overscan = true;
            relayout();
        });
    }
    if (!m_screen) {
        return;
    }
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.translate(area.topLeft());
    m_screen->paintBackdropBehind(viewport(), painter, area, event->region());
}

void MessageList::setScreen(RowScreen* screen) {
    m_screen = screen;
    // On a screen the viewport draws the screen's backdrop itself, so that Qt can move what it
    // shows by copying pixels when the rows scroll (a line gained at the bottom while following
    // moves every row), instead of drawing every row again over the screen behind. Elsewhere
    // (the tray's panel) what is behind it shows through.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, m_screen != nullptr);
    viewport()->update();
}

void MessageList::scrollContentsBy(int dx, int dy) {
    // The rows and what the viewport shows of them move together; only what comes into view,
    // and the part of the backdrop that differs from place to place (it stays where it is on
    // the screen), are drawn again.
    if (m_screen && viewport()->isVisible() && (dx != 0 || dy != 0)) {
        viewport()->scroll(dx, dy);
        const QRegion tint = m_screen->tintRegionOver(viewport()) & viewport()->rect();
        if (!tint.isEmpty()) {
            viewport()->update(tint);
        }
    }
    relayout();
}

void MessageList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

bool MessageList::viewportEvent(QEvent* event) {
    if (event->type() == relayoutEvent()) {
        m_relayoutPending = false;
        relayout();
        return true;
    }
    if (event->type() == fillEvent()) {
        m_fillPending = false;
        fillOverscan();
        return true;
    }
    if (event->type() == QEvent::LayoutRequest) {
        // A row whose size hint changed posts this to us (the viewport has no layout); we
        // cannot tell which one, so the built rows, those near the viewport, are measured again.
        for (int i = std::max(0, m_first); i <= m_last && i < rowCount(); ++i) {
            m_rows[i].dirty = true;
        }
        relayout();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void MessageList::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    m_drag->setActive(true);
    m_tabOrder->setActive(true);
    relayout();
}

void MessageList::hideEvent(QHideEvent* event) {
    QAbstractScrollArea::hideEvent(event);
    m_drag->setActive(false);
    m_tabOrder->setActive(false);
}

// ---------------------------------------------------------------- keyboard

int MessageList::rowOf(const QWidget* widget) const {
    for (int i = std::max(0, m_first); i <= m_last && i < rowCount(); ++i) {
        if (m_rows[i].widget && m_rows[i].widget->isAncestorOf(widget)) {
            return i;
        }
    }
    for (int i = 0; i < rowCount(); ++i) {
        if (m_rows[i].widget && m_rows[i].widget->isAncestorOf(widget)) {
            return i;
        }
    }
    return -1;
}

void MessageList::scrollToRow(int index) {
    m_follow->stopGlide();
    setStickToBottom(false);
    m_rows.ensureTops();
    const int top = m_rows.top(index);
    const int value = verticalScrollBar()->value();
    m_follow->setValue(top < value ? top : top + m_rows[index].height - viewport()->height());
    relayout();
}

bool MessageList::focusNextPrevChild(bool next) {
    return m_tabOrder->moveFocus(next);
}

} // namespace quelm
