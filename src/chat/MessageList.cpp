#include "chat/MessageList.h"

#include "chat/BackdropVeil.h"
#include "chat/JumpToLatestButton.h"
#include "chat/ListDragWatcher.h"
#include "chat/RowScreen.h"
#include "ui/FocusIntoView.h"
#include "ui/Motion.h"
#include "ui/Style.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace quelm {

namespace {
constexpr int kMinColumnWidth = 120;
constexpr int kDefaultEstimate = 80;
constexpr int kMaxLayoutPasses = 12;
// What one turn spends building rows around the screen, of a 16 ms frame.
constexpr int kFillBudgetMs = 6;
// Data changes of rows reach their widgets at most this often.
constexpr int kChangeFrameMs = 16;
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
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &MessageList::onUserScrollAction);

    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setStartValue(0.0);
    m_scrollAnimation->setEndValue(1.0);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) {
        // The end moves while an answer streams in: aim at where it is now.
        const int target = bottomScrollValue();
        // From far away, the glide covers only the last screenful: every row passed on the way
        // would be built for one frame of it.
        const int reach = std::max(1, viewport()->height());
        const int start = std::clamp(m_scrollStart, target - reach, target + reach);
        setScrollValue(start + qRound((target - start) * t.toReal()));
    });
    connect(m_scrollAnimation, &QVariantAnimation::finished, this, [this] {
        if (m_stick) {
            setScrollValue(bottomScrollValue());
        }
    });

    m_jump = new JumpToLatestButton(this);
    connect(m_jump, &QAbstractButton::clicked, this, &MessageList::jumpToLatest);

    m_drag = new ListDragWatcher(viewport(), kDragThreshold, this);
    connect(m_drag, &ListDragWatcher::dragged, this, &MessageList::onDragChanged);

    // A control of a row that takes the keyboard out of view (a long question's pencil) is
    // scrolled in as a scroll of the user's.
    new FocusIntoView(this);

    m_changeFrame.setSingleShot(true);
    connect(&m_changeFrame, &QTimer::timeout, this, &MessageList::flushChanges);
}

MessageList::~MessageList() = default;

// ---------------------------------------------------------------- data

MessageList::Row MessageList::makeRow(int index) const {
    Row row;
    if (m_lastWidth < 0 || !m_estimator) {
        // The column's width is not known yet: the first layout estimates every row not yet
        // measured at the width it finds, so a guess made now would be thrown away (a whole
        // restored transcript's text read twice before the first paint).
        row.height = kDefaultEstimate;
        return row;
    }
    row.height = std::max(1, m_estimator(index, m_lastWidth > 0 ? m_lastWidth : Style::kChatColumnWidth));
    return row;
}

void MessageList::resetRows(int count) {
    m_scrollAnimation->stop();
    for (Row& row : m_rows) {
        discard(row);
    }
    m_rows.clear();
    m_rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        m_rows.push_back(makeRow(i));
    }
    m_tops.assign(m_rows.size(), 0);
    m_topsValidUpTo = 0;
    m_first = 0;
    m_last = -1;
    m_keptAlive.clear();
    // The new transcript's first picture waits only for the rows it shows, as the first one did.
    m_overscan = false;
    if (m_stick) {
        // A whole new transcript opens at its end, without scrolling through it.
        updateScrollRange();
        setScrollValue(bottomScrollValue());
    } else if (!m_followsEnd) {
        // ... and where the list never follows, at its top.
        updateScrollRange();
        setScrollValue(0);
    }
    relayout();
}

void MessageList::setModel(const QAbstractItemModel* model) {
    if (m_model) {
        disconnect(m_model, nullptr, this, nullptr);
    }
    m_model = model;
    m_pendingChanges.clear();
    if (!model) {
        resetRows(0);
        return;
    }
    // Waiting changes are handed over while their row numbers still hold.
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &MessageList::flushChanges);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &MessageList::flushChanges);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_pendingChanges.clear(); });
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid()) {
                    insertRows(first, last);
                }
            });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid()) {
                    removeRows(first, last);
                }
            });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { resetRows(m_model->rowCount()); });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) { onDataChanged(first.row(), last.row()); });
    resetRows(model->rowCount());
}

void MessageList::onDataChanged(int first, int last) {
    first = std::max(0, first);
    last = std::min(last, rowCount() - 1);
    for (int i = first; i <= last; ++i) {
        Row& row = m_rows[i];
        if (!row.widget) {
            // Built from the new data when it comes into view; until then its height is a guess.
            if (m_estimator && m_lastWidth > 0) {
                row.height = std::max(1, m_estimator(i, m_lastWidth));
                row.measuredWidth = 0;
                invalidateFrom(i + 1);
            }
            continue;
        }
        if (std::find(m_pendingChanges.begin(), m_pendingChanges.end(), i) == m_pendingChanges.end()) {
            m_pendingChanges.push_back(i);
        }
    }
    if (m_pendingChanges.empty() || m_changeFrame.isActive()) {
        return;
    }
    // A single change shows at once; a burst of them (an answer streaming in) once a frame.
    const qint64 since = m_lastChangeApplied.isValid() ? m_lastChangeApplied.elapsed() : kChangeFrameMs;
    if (since >= kChangeFrameMs) {
        flushChanges();
    } else {
        m_changeFrame.start(int(kChangeFrameMs - since));
    }
}

void MessageList::flushChanges() {
    m_changeFrame.stop();
    if (m_pendingChanges.empty()) {
        return;
    }
    m_lastChangeApplied.start();
    const std::vector<int> changed = std::exchange(m_pendingChanges, {});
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
    std::vector<Row> rows;
    rows.reserve(count);
    for (int i = first; i <= last; ++i) {
        rows.push_back(makeRow(i));
    }
    m_rows.insert(m_rows.begin() + first, std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    m_tops.insert(m_tops.begin() + first, count, 0);
    // The laid-out range shifts with the rows.
    if (first <= m_last) {
        m_last += count;
    }
    if (first < m_first) {
        m_first += count;
    }
    invalidateFrom(first);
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
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    m_tops.erase(m_tops.begin() + first, m_tops.begin() + last + 1);
    const auto shifted = [&](int index) {
        if (index > last) {
            return index - count;
        }
        return index >= first ? first - 1 : index;
    };
    m_last = shifted(m_last);
    m_first = m_first > last ? m_first - count : std::min(m_first, first);
    invalidateFrom(first);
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
    ensureTops();
    return index >= 0 && index < rowCount() ? m_tops[index] : 0;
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
    ensureTops();
    const int n = rowCount();
    if (n == 0) {
        return {};
    }
    const int value = verticalScrollBar()->value();
    // The last row starting at or above the top edge; if it ends above the edge (the edge is in
    // the gap after it), the row after it.
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end(), value);
    int row = std::max(0, static_cast<int>(after - m_tops.begin()) - 1);
    if (m_tops[row] + m_rows[row].height <= value && row + 1 < n) {
        ++row;
    }
    return Anchor{row, value - m_tops[row]};
}

void MessageList::invalidateFrom(int index) {
    m_topsValidUpTo = std::min(m_topsValidUpTo, std::max(0, index));
}

void MessageList::ensureTops() {
    const int n = rowCount();
    if (static_cast<int>(m_tops.size()) != n) {
        m_tops.resize(n);
        m_topsValidUpTo = std::min(m_topsValidUpTo, n);
    }
    int i = m_topsValidUpTo;
    int y = i == 0 ? m_insets.top : m_tops[i - 1] + m_rows[i - 1].height + m_insets.spacing;
    for (; i < n; ++i) {
        m_tops[i] = y;
        y += m_rows[i].height + m_insets.spacing;
    }
    m_topsValidUpTo = n;
}

int MessageList::contentHeight() {
    ensureTops();
    const int n = rowCount();
    const int rowsEnd = n == 0 ? m_insets.top - m_insets.spacing : m_tops[n - 1] + m_rows[n - 1].height;
    return rowsEnd + m_insets.end + m_insets.overscroll;
}

int MessageList::bottomScrollValue() {
    return std::max(0, contentHeight() - m_insets.overscroll - viewport()->height());
}

bool MessageList::isShowingEnd() {
    return verticalScrollBar()->value() >= bottomScrollValue();
}

void MessageList::updateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    const int max = std::max(0, contentHeight() - viewport()->height());
    if (bar->maximum() != max || bar->pageStep() != viewport()->height()) {
        const bool was = m_programmaticScroll;
        m_programmaticScroll = true;
        bar->setPageStep(std::max(1, viewport()->height()));
        bar->setRange(0, max);
        m_programmaticScroll = was;
    }
}

void MessageList::setScrollValue(int value) {
    QScrollBar* bar = verticalScrollBar();
    updateScrollRange();
    const bool was = m_programmaticScroll;
    m_programmaticScroll = true;
    bar->setValue(value);
    m_programmaticScroll = was;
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
    // Nearest to the screen first, as long as a share of the frame lasts; the rest in the turns
    // that follow, with the window painted in between.
    QElapsedTimer clock;
    clock.start();
    const int value = verticalScrollBar()->value();
    const int screenEnd = value + viewport()->height();
    std::vector<int> order;
    for (int i = std::max(0, m_first); i <= m_last && i < rowCount(); ++i) {
        if (!m_rows[i].widget) {
            order.push_back(i);
        }
    }
    ensureTops();
    const auto distance = [&](int i) {
        return m_tops[i] >= screenEnd ? m_tops[i] - screenEnd : value - (m_tops[i] + m_rows[i].height);
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return distance(a) < distance(b); });
    bool built = false;
    for (int i : order) {
        if (built && clock.elapsed() >= kFillBudgetMs) {
            break;
        }
        build(i);
        built = built || m_rows[i].widget;
    }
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
    const Anchor anchor = m_stick ? Anchor() : topAnchor();
    const int width = columnWidth();
    if (width != m_lastWidth) {
        m_lastWidth = width;
        for (int i = 0; i < rowCount(); ++i) {
            Row& row = m_rows[i];
            row.dirty = true;
            if (row.measuredWidth == 0 && m_estimator) {
                row.height = std::max(1, m_estimator(i, width));
            }
        }
        invalidateFrom(0);
    }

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
        ensureTops();
        updateScrollRange();
        if (m_stick && m_scrollAnimation->state() != QAbstractAnimation::Running) {
            setScrollValue(bottomScrollValue());
        } else if (anchor.row >= 0 && anchor.row < rowCount()) {
            setScrollValue(m_tops[anchor.row] + anchor.offset);
        }
        const int value = verticalScrollBar()->value();
        const int n = rowCount();
        // Rows that reach into [value - overscan, value + height + overscan).
        const auto firstIt = std::upper_bound(m_tops.begin(), m_tops.end(), value - overscan);
        first = std::max(0, static_cast<int>(firstIt - m_tops.begin()) - 1);
        while (first < n && m_tops[first] + m_rows[first].height < value - overscan) {
            ++first;
        }
        const auto lastIt = std::lower_bound(m_tops.begin(), m_tops.end(), value + viewportHeight + overscan);
        last = std::min(n - 1, static_cast<int>(lastIt - m_tops.begin()) - 1);

        bool changed = false;
        touchedFirst = std::min(touchedFirst, first);
        touchedLast = std::max(touchedLast, last);
        for (int i = first; i <= last; ++i) {
            // Only the rows on screen are built now; those around it follow a few per turn
            // (fillOverscan), so that a jump far away builds one screenful in one event.
            const bool onScreen = m_tops[i] < value + viewportHeight && m_tops[i] + m_rows[i].height > value;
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
                invalidateFrom(i + 1);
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
        if (m_keepAlive && m_keepAlive(row.widget)) {
            row.widget->hide();
            row.dirty = true; // measured again when it comes back
            if (!m_keptAlive.contains(row.widget)) {
                m_keptAlive.append(row.widget);
            }
            return;
        }
        discard(row);
    };
    for (int i = std::max(0, touchedFirst); i <= touchedLast && i < rowCount(); ++i) {
        release(i);
    }
    for (qsizetype k = m_keptAlive.size() - 1; k >= 0; --k) {
        QWidget* kept = m_keptAlive.at(k);
        if (!kept || !m_keepAlive || !m_keepAlive(kept) || kept->isVisible()) {
            m_keptAlive.removeAt(k);
            if (kept && !kept->isVisible()) {
                // No longer needed away from the viewport (rare): find it and let it go.
                for (int i = 0; i < rowCount(); ++i) {
                    if (m_rows[i].widget == kept) {
                        release(i);
                        break;
                    }
                }
            }
        }
    }

    const int value = verticalScrollBar()->value();
    const int x = (viewport()->width() - width) / 2;
    for (int i = first; i <= last && i < rowCount(); ++i) {
        Row& row = m_rows[i];
        if (!row.widget) {
            continue;
        }
        const int y = m_tops[i] - value + qRound(row.insertOffset);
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
    const int duration = Motion::duration(kRowAnimationMs);
    QWidget* widget = m_rows[index].widget;
    if (duration <= 0 || !widget) {
        return;
    }
    // Moves up from 8 px lower while fading in: the screen's background over it clears away,
    // drawn only where the row shows (an opacity effect would render the whole row off screen
    // on every repaint while an answer streams into it).
    auto* veil = new BackdropVeil(widget, m_screen, viewport());
    veil->setVisible(widget->isVisible());
    auto* animation = new QVariantAnimation(widget);
    animation->setDuration(duration);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QWidget> guard(widget);
    QPointer<BackdropVeil> veilGuard(veil);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, guard, veilGuard](const QVariant& v) {
        if (!guard) {
            return;
        }
        const qreal t = v.toReal();
        if (veilGuard) {
            veilGuard->setOpacity(1 - t);
        }
        for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it) {
            if (it->widget == guard) {
                it->insertOffset = 8 * (1 - t);
                break;
            }
        }
        scheduleRelayout();
    });
    connect(animation, &QVariantAnimation::finished, veil, &QObject::deleteLater);
    connect(animation, &QObject::destroyed, veil, &QObject::deleteLater);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MessageList::fadeOutGhost(QWidget* widget) {
    const int duration = Motion::duration(kRowAnimationMs);
    if (duration <= 0) {
        return;
    }
    auto* ghost = new QLabel(viewport());
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    ghost->setPixmap(widget->grab());
    ghost->setGeometry(widget->geometry());
    auto* effect = new QGraphicsOpacityEffect(ghost);
    ghost->setGraphicsEffect(effect);
    ghost->show();
    auto* animation = new QPropertyAnimation(effect, "opacity", ghost);
    animation->setDuration(duration);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QPropertyAnimation::finished, ghost, &QObject::deleteLater);
    animation->start();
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
    m_lastWidth = -1; // every row is measured again at the new column width
    invalidateFrom(0);
    scheduleRelayout();
}

void MessageList::setFollowsEnd(bool follows) {
    m_followsEnd = follows;
    setStickToBottom(follows);
}

void MessageList::setStickToBottom(bool stick) {
    stick = stick && m_followsEnd;
    if (m_stick == stick) {
        return;
    }
    m_stick = stick;
    if (!stick) {
        m_scrollAnimation->stop();
    }
    updateJumpButton();
}

void MessageList::scrollToBottom(bool animated, int durationMs) {
    m_scrollAnimation->stop();
    const int duration = animated ? Motion::duration(durationMs) : 0;
    if (duration <= 0) {
        relayout();
        setScrollValue(bottomScrollValue());
        relayout();
        return;
    }
    m_scrollStart = verticalScrollBar()->value();
    m_scrollAnimation->setDuration(duration);
    m_scrollAnimation->start();
}

void MessageList::jumpToLatest() {
    setStickToBottom(true);
    scrollToBottom(true);
}

void MessageList::onDragChanged() {
    setStickToBottom(false);
}

void MessageList::onUserScrollAction() {
    if (m_programmaticScroll) {
        return;
    }
    // The slider already holds the position this action is about to apply.
    const int target = verticalScrollBar()->sliderPosition();
    setStickToBottom(target >= bottomScrollValue());
}

void MessageList::updateJumpButton() {
    m_jump->setShown(m_followsEnd && !m_stick && rowCount() > 0);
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
    relayout();
}

void MessageList::hideEvent(QHideEvent* event) {
    QAbstractScrollArea::hideEvent(event);
    m_drag->setActive(false);
}

} // namespace quelm
