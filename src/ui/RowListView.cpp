/*
 * Sets up a single-selection list view that paints through its own ListRowDelegate and turns both
 * mouse clicks and Return or Enter on the current row into one rowChosen signal. Rows whose
 * KindRole says Header never emit it. The delegate is parented to the view, so it lives as long as
 * the view does.
 */
#include "ui/RowListView.h"

#include "ui/ListRowDelegate.h"

#include <QKeyEvent>

namespace quelm {

RowListView::RowListView(bool uniformRows, QWidget* parent)
    : QListView(parent)
    , m_delegate(new ListRowDelegate(this)) {
    setItemDelegate(m_delegate);
    setUniformItemSizes(uniformRows);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setSpacing(0);
    setViewportMargins(0, 8, 0, 8);
    viewport()->setBackgroundRole(QPalette::Window);
    setAutoFillBackground(false);
    // Clicks arrive through QListView's clicked signal; header rows are filtered here by the same
    // KindRole test that keyPressEvent uses.
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.data(ListRowDelegate::KindRole).toInt() != ListRowDelegate::Header) {
            emit rowChosen(index);
        }
    });
}

void RowListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    if (current.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (current.data(ListRowDelegate::KindRole).toInt() != ListRowDelegate::Header) {
            emit rowChosen(current);
        }
        // Return and Enter are swallowed even on a header, so the base class never acts on them;
        // other keys, and any key with no valid current index, fall through.
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace quelm
