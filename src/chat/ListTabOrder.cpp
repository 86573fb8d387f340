#include "chat/ListTabOrder.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace quelm {

namespace {
// The reason a control is given the keyboard by Tab (next) or Shift+Tab, as Qt gives it.
Qt::FocusReason reasonFor(bool next) {
    return next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
}
} // namespace

ListTabOrder::ListTabOrder(QAbstractScrollArea* list, Rows rows)
    : QObject(list)
    , m_list(list)
    , m_rows(std::move(rows)) {
    // The list makes this before its FocusIntoView, which scrolls to the control reached: this
    // handler runs first, and the control may be passed over before it is scrolled to.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!m_enteredByTab || m_enteredByTab != now) {
            return;
        }
        m_enteredByTab = nullptr;
        enterByTab(now, !m_enteredBackwards);
    });
}

void ListTabOrder::setActive(bool active) {
    if (active) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

bool ListTabOrder::isInList(const QWidget* widget) const {
    return widget && (widget == m_list || m_list->isAncestorOf(widget));
}

bool ListTabOrder::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        // Only the keys move the keyboard into the transcript's order below; a control given
        // the keyboard by the program keeps it. The key is handled before the next turn.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !m_tabKeyDown) {
            m_tabKeyDown = true;
            QTimer::singleShot(0, this, [this] { m_tabKeyDown = false; });
        }
    }
    if (m_tabKeyDown && (type == QEvent::FocusOut || type == QEvent::FocusIn) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (type == QEvent::FocusOut) {
            m_focusLeft = widget;
        } else if (isInList(widget) && !isInList(m_focusLeft)) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
                // Moved on once the change is complete (see the constructor).
                m_enteredByTab = widget;
                m_enteredBackwards = reason == Qt::BacktabFocusReason;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

QList<QWidget*> ListTabOrder::tabStops(QWidget* row, QWidget* also) {
    struct Place {
        QWidget* widget;
        QRect rect;
    };
    std::vector<Place> places;
    for (QWidget* w : row->findChildren<QWidget*>()) {
        const bool stop = (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
                          w->isVisibleTo(row) && !w->focusProxy() && !w->isWindow();
        if (stop || w == also) {
            places.push_back({w, QRect(w->mapTo(row, QPoint(0, 0)), w->size())});
        }
    }
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return std::pair(a.rect.top(), a.rect.left()) < std::pair(b.rect.top(), b.rect.left());
    });
    // Line by line: controls side by side (of different heights) are read left to right.
    QList<QWidget*> ordered;
    for (size_t first = 0; first < places.size();) {
        int bottom = places[first].rect.bottom();
        size_t end = first + 1;
        while (end < places.size() && places[end].rect.center().y() <= bottom) {
            bottom = std::max(bottom, places[end].rect.bottom());
            ++end;
        }
        std::sort(places.begin() + qsizetype(first), places.begin() + qsizetype(end),
                  [](const Place& a, const Place& b) { return a.rect.left() < b.rect.left(); });
        for (size_t i = first; i < end; ++i) {
            ordered.append(places[i].widget);
        }
        first = end;
    }
    return ordered;
}

QWidget* ListTabOrder::bringRow(int index) {
    if (!m_rows.widget(index) && m_rows.canScroll()) {
        // The list holds the keyboard meanwhile: a row given back with it would pass it on
        // along the window's chain, and scroll to wherever that is.
        if (QWidget* focused = QApplication::focusWidget(); focused && m_list->isAncestorOf(focused)) {
            m_list->setFocus(Qt::OtherFocusReason);
        }
        m_rows.scrollTo(index);
    }
    return m_rows.widget(index);
}

bool ListTabOrder::focusRowsFrom(int from, bool next) {
    for (int i = from; i >= 0 && i < m_rows.count(); i += next ? 1 : -1) {
        QWidget* row = bringRow(i);
        const QList<QWidget*> stops = row ? tabStops(row) : QList<QWidget*>();
        if (!stops.isEmpty()) {
            (next ? stops.first() : stops.last())->setFocus(reasonFor(next));
            return true;
        }
    }
    return false;
}

QWidget* ListTabOrder::chainNeighbour(QWidget* from, bool next) const {
    // The rows' controls stand where the list stands in the window's chain, wherever Qt put
    // them (at its end, as they were built): passed over here, the list itself stops the walk.
    for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w == m_list) {
            return w;
        }
        if (m_list->isAncestorOf(w) || w->isWindow() || w->focusProxy()) {
            continue;
        }
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
            w->isVisibleTo(m_list->window())) {
            return w;
        }
    }
    return nullptr;
}

bool ListTabOrder::leave(bool next) {
    QWidget* target = chainNeighbour(m_list, next);
    if (!target || target == m_list) {
        return m_rows.passOn(next);
    }
    target->setFocus(reasonFor(next));
    return true;
}

void ListTabOrder::enterByTab(QWidget* reached, bool next) {
    QWidget* target = reached == m_list ? m_list : chainNeighbour(reached, next);
    if (target != m_list) {
        if (target) {
            target->setFocus(reasonFor(next));
        }
        return;
    }
    // Into the transcript from above: on the list itself, whose keys scroll it, and on to its
    // first control with the next Tab. From below: at its last control, else the list.
    if (next) {
        if (reached != m_list) {
            m_list->setFocus(Qt::TabFocusReason);
        }
        return;
    }
    if (!focusRowsFrom(m_rows.count() - 1, false) && reached != m_list) {
        m_list->setFocus(Qt::BacktabFocusReason);
    }
}

bool ListTabOrder::moveFocus(bool next) {
    QWidget* focused = QApplication::focusWidget();
    if (!isInList(focused)) {
        return m_rows.passOn(next);
    }
    int row = -1;
    if (focused != m_list) {
        row = m_rows.rowOf(focused);
        if (row < 0) {
            return m_rows.passOn(next);
        }
        const QList<QWidget*> stops = tabStops(m_rows.widget(row), focused);
        const qsizetype at = stops.indexOf(focused);
        const qsizetype to = at + (next ? 1 : -1);
        if (at >= 0 && to >= 0 && to < stops.size()) {
            stops[to]->setFocus(reasonFor(next));
            return true;
        }
    } else if (!next) {
        return leave(false);
    }
    if (focusRowsFrom(next ? row + 1 : row - 1, next)) {
        return true;
    }
    if (!next && focused != m_list) {
        // Before the first control comes the list itself, as Tab came in.
        m_list->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return leave(next);
}

} // namespace quelm
