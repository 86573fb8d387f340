/*
 * Keeps a keyboard-only button over the current row's painted button in a list's viewport. follow
 * reads the current index, asks Place for the rectangle and Text for the label, then moves, shows
 * or hides the button. followLater gathers the many triggers (scrolling, resizing, model changes)
 * into one deferred follow. A model reset restores the current row by its position. A click from
 * the keyboard is re-emitted as rowPressed for the current row.
 */
#include "ui/RowButton.h"

#include "ui/FocusRing.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

namespace quelm {

RowButton::RowButton(QAbstractItemView* view, Place place, Text text)
    : QAbstractButton(view->viewport())
    , m_view(view)
    , m_place(std::move(place))
    , m_text(std::move(text)) {
    // Reached with Tab only: a click on the painted button is the delegate's.
    setFocusPolicy(Qt::TabFocus);
    // Mouse events fall through to the viewport, so the delegate handles clicks and this button
    // only takes keyboard focus.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Puts the button right after the list in the Tab chain.
    QWidget::setTabOrder(view, this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        const QModelIndex current = row();
        if (current.isValid()) {
            emit rowPressed(current);
        }
    });
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
    for (QScrollBar* bar : {view->verticalScrollBar(), view->horizontalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, &RowButton::followLater);
    }
    watchModel();
    hide();
    follow();
}

QModelIndex RowButton::row() const {
    return m_view ? m_view->currentIndex() : QModelIndex();
}

void RowButton::watchModel() {
    QAbstractItemModel* model = m_view->model();
    if (!model) {
        return;
    }
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &RowButton::follow);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QModelIndex current = m_view->currentIndex();
        // Only the row number is kept, since the reset makes the old indexes invalid.
        m_rowBeforeReset = current.isValid() ? current.row() : -1;
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        QAbstractItemModel* model = m_view->model();
        const int rows = model->rowCount();
        if (m_rowBeforeReset >= 0 && rows > 0) {
            // If row 9 was current and the reset leaves 5 rows, row 4 becomes current. NoUpdate
            // moves the current index without touching the selection.
            m_view->selectionModel()->setCurrentIndex(model->index(qMin(m_rowBeforeReset, rows - 1), 0),
                                                      QItemSelectionModel::NoUpdate);
        }
        m_rowBeforeReset = -1;
        followLater();
    });
    connect(model, &QAbstractItemModel::dataChanged, this, &RowButton::followLater);
    connect(model, &QAbstractItemModel::layoutChanged, this, &RowButton::followLater);
    connect(model, &QAbstractItemModel::rowsInserted, this, &RowButton::followLater);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &RowButton::followLater);
}

void RowButton::followLater() {
    // Once the list has laid its rows out again.
    if (!m_followPending) {
        // The flag turns several triggers in one event loop pass into a single follow.
        m_followPending = true;
        QTimer::singleShot(0, this, [this] {
            m_followPending = false;
            follow();
        });
    }
}

void RowButton::follow() {
    if (!m_view) {
        return;
    }
    const QModelIndex current = m_view->currentIndex();
    const QRect place = current.isValid() ? m_place(m_view->visualRect(current), current) : QRect();
    // An empty rectangle means there is no current row, or the row draws no button.
    if (place.isEmpty()) {
        if (hasFocus()) {
            // The row went or offers no button: the keyboard goes back to the rows.
            m_view->setFocus(Qt::OtherFocusReason);
        }
        hide();
        return;
    }
    const QString label = m_text(current);
    if (label != text()) {
        setText(label);
    }
    // The row's display text serves as the screen reader description, naming the row the button
    // acts on.
    setAccessibleDescription(current.data(Qt::DisplayRole).toString());
    setGeometry(place);
    show();
    update();
}

void RowButton::paintEvent(QPaintEvent*) {
    // The delegate draws the face; this adds the ring while the keyboard is here.
    if (hasFocus()) {
        QPainter painter(this);
        FocusRing::paint(painter, QRectF(rect()), 6);
    }
}

void RowButton::keyPressEvent(QKeyEvent* event) {
    // Return or Enter clicks with no modifier other than the keypad one, while Space is left to
    // QAbstractButton.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void RowButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // Tabbing in scrolls the current row into view, and follow then places the button over it.
    if (m_view && m_view->currentIndex().isValid()) {
        m_view->scrollTo(m_view->currentIndex());
    }
    follow();
}

bool RowButton::eventFilter(QObject* watched, QEvent* event) {
    // Resizes and relayouts of the view or its viewport move the row rectangles, so the button
    // follows once they are done.
    if (m_view && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        followLater();
    }
    return QAbstractButton::eventFilter(watched, event);
}

} // namespace quelm
