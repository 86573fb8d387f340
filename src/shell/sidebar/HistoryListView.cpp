#include "shell/sidebar/HistoryListView.h"

#include "shell/sidebar/HistoryDelegate.h"
#include "shell/sidebar/HistoryModel.h"

#include <QPainter>
#include <QScrollBar>

namespace quelm {

HistoryListView::HistoryListView(QWidget* parent)
    : QListView(parent) {
    setObjectName(QStringLiteral("historyList"));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setContentsMargins(6, 0, 6, 12);
    setViewportMargins(6, 0, 6, 0);
    verticalScrollBar()->setSingleStep(HistoryDelegate::kRowHeight);
}

void HistoryListView::setHistoryModel(HistoryModel* model) {
    m_model = model;
    setModel(model);
}

QString HistoryListView::pinnedLabel() const {
    if (!m_model) {
        return {};
    }
    const QModelIndex top = indexAt(QPoint(1, 1));
    if (!top.isValid()) {
        return {};
    }
    const int header = m_model->headerRowFor(top.row());
    // Pinned only once the group's own header has scrolled past the top edge.
    if (header < 0 || visualRect(m_model->index(header)).top() >= 0) {
        return {};
    }
    return m_model->index(header).data(HistoryModel::TitleRole).toString();
}

void HistoryListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    const QString label = pinnedLabel();
    if (label.isEmpty()) {
        return;
    }
    QPainter p(viewport());
    const QRect band(0, 0, viewport()->width(), HistoryDelegate::kRowHeight - 8);
    p.fillRect(band, palette().color(QPalette::Window));
    HistoryDelegate::paintHeader(&p, band, label);
}

void HistoryListView::leaveEvent(QEvent* event) {
    QListView::leaveEvent(event);
    viewport()->update();
}

} // namespace quelm
