#include "markdown/MarkdownSelectionSpan.h"

#include "markdown/MarkdownTextView.h"

#include <QMouseEvent>

namespace quelm {

MarkdownSelectionSpan::MarkdownSelectionSpan(QWidget* column, std::function<QList<MarkdownTextView*>()> views)
    : QObject(column)
    , m_column(column)
    , m_views(std::move(views)) {}

void MarkdownSelectionSpan::watch(MarkdownTextView* view) {
    view->installEventFilter(this);
    view->setCopyText([this] { return selectedText(); });
}

QString MarkdownSelectionSpan::selectedText() const {
    QStringList parts;
    for (MarkdownTextView* view : m_views()) {
        if (view->hasSelection()) {
            parts << view->selectedText();
        }
    }
    return parts.join(QLatin1Char('\n'));
}

bool MarkdownSelectionSpan::eventFilter(QObject* watched, QEvent* event) {
    // Cast only for mouse events: the filter also sees the events a view gets while it is
    // being destroyed, when it is no longer a text view.
    const auto view = [watched] { return static_cast<MarkdownTextView*>(watched); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // A new selection starts here; what the others held goes.
            m_origin = view();
            for (MarkdownTextView* other : m_views()) {
                if (other != m_origin) {
                    other->clearSelection();
                }
            }
        }
        break;
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_origin && view() == m_origin && mouse->buttons().testFlag(Qt::LeftButton)) {
            extend(m_origin, mouse->globalPosition().toPoint());
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && view() == m_origin) {
            m_origin = nullptr;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void MarkdownSelectionSpan::extend(MarkdownTextView* origin, const QPoint& globalPosition) {
    // The origin selects up to its own edge by itself; the views between it and the one under
    // the mouse are selected whole, that one from its near edge to the mouse, the rest not at all.
    const QList<MarkdownTextView*> views = m_views();
    const qsizetype o = views.indexOf(origin);
    if (o < 0) {
        return;
    }
    const int y = m_column->mapFromGlobal(globalPosition).y();
    const auto top = [&](qsizetype i) { return views[i]->mapTo(m_column, QPoint(0, 0)).y(); };
    qsizetype target = o;
    if (y >= top(o) + origin->height()) {
        while (target + 1 < views.size() && top(target + 1) <= y) {
            ++target;
        }
    } else if (y < top(o)) {
        while (target > 0 && top(target - 1) + views[target - 1]->height() > y) {
            --target;
        }
    }
    for (qsizetype i = 0; i < views.size(); ++i) {
        MarkdownTextView* view = views[i];
        if (i == o) {
            continue;
        }
        const bool down = target > o;
        const bool between = down ? (i > o && i < target) : (i < o && i > target);
        const int end = view->endPosition();
        if (between) {
            view->setSelection(down ? 0 : end, down ? end : 0);
        } else if (i == target) {
            view->setSelection(down ? 0 : end, view->positionAt(view->mapFromGlobal(globalPosition)));
        } else {
            view->clearSelection();
        }
    }
}

} // namespace quelm
