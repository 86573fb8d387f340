#include "shell/sidebar/HistoryListView.h"

#include "shell/sidebar/HistoryDelegate.h"
#include "shell/sidebar/HistoryModel.h"
#include "ui/Motion.h"
#include "ui/Style.h"
#include "ui/SymbolButton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

namespace quelm {

namespace {
constexpr int kMoreFadeMs = 120;
constexpr qreal kMoreHiddenOpacity = 0.001;
} // namespace

HistoryListView::HistoryListView(QWidget* parent)
    : QListView(parent)
    , m_more(new SymbolButton(QStringLiteral("ellipsis"), 12, 22, viewport()))
    , m_moreFade(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("historyList"));
    setAccessibleName(tr("Chat history"));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical bar shows while there is more than fits (updateGeometries): the section rows
    // under a long history are found only by scrolling.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Reached with Tab; a click opens a conversation and leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    setTabKeyNavigation(false);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setContentsMargins(6, 0, 6, 12);
    setViewportMargins(6, 0, 6, 0);
    verticalScrollBar()->setSingleStep(HistoryDelegate::kRowHeight);

    m_more->setObjectName(QStringLiteral("moreActionsButton"));
    m_more->setAccessibleName(tr("More actions"));
    m_more->setFocusPolicy(Qt::TabFocus);
    m_more->setSymbolColor(Style::secondary());
    m_more->hide();
    m_more->installEventFilter(this);
    m_moreFade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_moreFade, &QVariantAnimation::valueChanged, m_more,
            [this](const QVariant& value) { m_more->setContentOpacity(value.toReal()); });
    // A footer row reached with Tab is scrolled into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (m_footer && now && m_footer->isAncestorOf(now)) {
            revealFooterRow(now);
        }
    });
    connect(m_more, &QAbstractButton::clicked, this, [this] {
        if (m_moreRow >= 0) {
            emit menuRequested(m_moreRow, menuPosition(m_moreRow));
        }
    });
}

void HistoryListView::setHistoryModel(HistoryModel* model) {
    m_model = model;
    setModel(model);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const int row = currentRow();
        m_currentBeforeReset = row;
        m_currentID = row >= 0 ? m_model->index(row).data(HistoryModel::IDRole).toString() : QString();
        m_moreID = isConversation(m_moreRow) ? m_model->index(m_moreRow).data(HistoryModel::IDRole).toString()
                                             : QString();
        m_hoverRow = -1;
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_currentBeforeReset >= 0) {
            int row = m_currentID.isEmpty() ? -1 : m_model->rowOfID(m_currentID);
            if (row < 0) {
                // The row went (deleted, filtered out): the keyboard stays near where it was.
                row = conversationFrom(qMin(m_currentBeforeReset, m_model->rowCount() - 1), -1);
                if (row < 0) {
                    row = conversationFrom(0, 1);
                }
            }
            setCurrentRow(row);
        }
        m_currentBeforeReset = -1;
        // The button stays with its conversation; it hides only when that row has gone, and
        // then the keyboard it had goes to the list first.
        const int moreRow = m_moreID.isEmpty() ? -1 : m_model->rowOfID(m_moreID);
        if (moreRow < 0 && m_more->hasFocus()) {
            setFocus(Qt::OtherFocusReason);
        }
        m_moreRow = moreRow;
        if (moreRow < 0) {
            m_more->hide();
        }
        updateMoreActions();
    });
}

HistoryListView::Pinned HistoryListView::pinned() const {
    if (!m_model) {
        return {};
    }
    const QModelIndex top = indexAt(QPoint(1, 0));
    if (!top.isValid()) {
        return {};
    }
    const auto labelTop = [this](int header) {
        return HistoryDelegate::headerLabelRect(visualRect(m_model->index(header))).top();
    };
    const int header = m_model->headerRowFor(top.row());
    if (header < 0) {
        return {};
    }
    if (labelTop(header) >= 0) {
        // The group's own header is the first row in view, its label whole: nothing of the group
        // above is left to name.
        return {};
    }
    int next = -1;
    for (int row = top.row() + 1; row < m_model->rowCount(); ++row) {
        const QRect rect = visualRect(m_model->index(row));
        if (rect.top() >= viewport()->height()) {
            break;
        }
        if (m_model->kind(row) == HistoryModel::Kind::Header) {
            next = row;
            break;
        }
    }
    QRect band(0, 0, viewport()->width(), HistoryDelegate::kHeaderLabelHeight);
    if (next >= 0 && labelTop(next) < band.bottom() + 1) {
        band.moveBottom(labelTop(next) - 1);
    }
    if (band.bottom() < 0) {
        return {};
    }
    return {header, band};
}

void HistoryListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QListView::scrollTo(index, hint);
    if (m_model && index.isValid() && m_model->kind(index.row()) != HistoryModel::Kind::Header) {
        clearOfPin([this, index] { return visualRect(index); });
    }
}

void HistoryListView::revealFooterRow(QWidget* row) {
    updateGeometries();
    const int top = contentsSize().height() + row->mapTo(m_footer, QPoint(0, 0)).y();
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value()) {
        bar->setValue(top);
    } else if (top + row->height() > bar->value() + viewport()->height()) {
        bar->setValue(top + row->height() - viewport()->height());
    }
    clearOfPin([this, row] { return QRect(row->mapTo(viewport(), QPoint(0, 0)), row->size()); });
}

void HistoryListView::clearOfPin(const std::function<QRect()>& rect) {
    // Moving the rows down may bring the group's own header in, and the pinned label goes, or
    // another one takes its place: a few steps settle it.
    QScrollBar* bar = verticalScrollBar();
    for (int step = 0; step < 3; ++step) {
        const Pinned pin = pinned();
        const int top = rect().top();
        if (pin.header < 0 || top > pin.rect.bottom() || bar->value() == bar->minimum()) {
            return;
        }
        bar->setValue(bar->value() - (pin.rect.bottom() + 1 - top));
    }
}

QString HistoryListView::pinnedLabel() const {
    const Pinned pin = pinned();
    return pin.header < 0 ? QString() : m_model->index(pin.header).data(HistoryModel::TitleRole).toString();
}

QRect HistoryListView::pinnedRect() const {
    return pinned().rect;
}

void HistoryListView::setFooter(QWidget* footer) {
    m_footer = footer;
    if (footer) {
        footer->setParent(viewport());
        footer->installEventFilter(this);
        footer->show();
    }
    updateGeometries();
}

void HistoryListView::updateFooter() {
    if (m_footer && m_footer->layout()) {
        m_footer->layout()->activate();
    }
    updateGeometries();
}

void HistoryListView::setRenameField(RenameField* field, const QString& id) {
    if (m_renameField && m_renameField != field) {
        m_renameField->deleteLater();
        m_renameField->hide();
    }
    m_renameField = field;
    m_renameID = field ? id : QString();
    if (field) {
        field->setParent(viewport());
        field->show();
    }
    placeOverlays();
}

RenameField* HistoryListView::renameField() const {
    return m_renameField;
}

int HistoryListView::currentRow() const {
    const QModelIndex index = currentIndex();
    return index.isValid() && isConversation(index.row()) ? index.row() : -1;
}

void HistoryListView::setCurrentRow(int row) {
    if (!m_model || !isConversation(row)) {
        return;
    }
    selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::NoUpdate);
}

bool HistoryListView::isConversation(int row) const {
    return m_model && row >= 0 && row < m_model->rowCount() &&
           m_model->kind(row) == HistoryModel::Kind::Conversation;
}

int HistoryListView::conversationFrom(int from, int step) const {
    if (!m_model) {
        return -1;
    }
    for (int row = from; row >= 0 && row < m_model->rowCount(); row += step) {
        if (isConversation(row)) {
            return row;
        }
    }
    return -1;
}

QModelIndex HistoryListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    if (!m_model) {
        return {};
    }
    const int row = currentRow();
    const int page = qMax(1, viewport()->height() / HistoryDelegate::kRowHeight - 1);
    int target = -1;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        target = row < 0 ? conversationFrom(0, 1) : conversationFrom(row - 1, -1);
        break;
    case MoveDown:
    case MoveNext:
        target = conversationFrom(row + 1, 1);
        break;
    case MoveHome:
        target = conversationFrom(0, 1);
        break;
    case MoveEnd:
        target = conversationFrom(m_model->rowCount() - 1, -1);
        break;
    case MovePageUp:
        target = conversationFrom(qMax(0, row - page), 1);
        break;
    case MovePageDown:
        target = conversationFrom(qMin(m_model->rowCount() - 1, row + page), -1);
        break;
    default:
        break;
    }
    // At either end the keyboard stays on its row.
    return target >= 0 ? m_model->index(target) : currentIndex();
}

void HistoryListView::keyPressEvent(QKeyEvent* event) {
    const int row = currentRow();
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (row >= 0 && plain &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        emit conversationActivated(row);
        event->accept();
        return;
    }
    if (row >= 0 && (event->key() == Qt::Key_Menu ||
                     (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier))) {
        emit menuRequested(row, menuPosition(row));
        event->accept();
        return;
    }
    if (plain && event->key() == Qt::Key_Up && (row < 0 || conversationFrom(row - 1, -1) < 0)) {
        emit leftAtTop();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void HistoryListView::focusInEvent(QFocusEvent* event) {
    if (currentRow() < 0 && m_model) {
        // The open conversation when it is listed, else the first one.
        int row = -1;
        for (int r = 0; r < m_model->rowCount() && row < 0; ++r) {
            if (m_model->index(r).data(HistoryModel::ActiveRole).toBool()) {
                row = r;
            }
        }
        setCurrentRow(row >= 0 ? row : conversationFrom(0, 1));
    }
    QListView::focusInEvent(event);
    if (currentRow() >= 0) {
        scrollTo(currentIndex());
    }
    updateMoreActions();
}

void HistoryListView::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    // The button keeps its row while it takes the keyboard from the list.
    if (!m_more->hasFocus()) {
        updateMoreActions();
    }
    viewport()->update();
}

void HistoryListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    updateMoreActions();
}

void HistoryListView::mouseMoveEvent(QMouseEvent* event) {
    QListView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    setHoverRow(index.isValid() && isConversation(index.row()) ? index.row() : -1);
}

void HistoryListView::leaveEvent(QEvent* event) {
    QListView::leaveEvent(event);
    // Leaving for the button over a row keeps that row hovered.
    if (!m_more->underMouse()) {
        setHoverRow(-1);
    }
    viewport()->update();
}

void HistoryListView::setHoverRow(int row) {
    if (m_hoverRow != row) {
        m_hoverRow = row;
        updateMoreActions();
    }
}

void HistoryListView::updateMoreActions() {
    int row = -1;
    if (m_more->hasFocus()) {
        row = m_moreRow;
    } else if (hasFocus()) {
        row = currentRow();
    } else {
        row = m_hoverRow;
    }
    if (!isConversation(row)) {
        row = -1;
    }
    if (row == m_moreRow) {
        placeOverlays();
        return;
    }
    const int old = m_moreRow;
    m_moreRow = row;
    if (m_model && old >= 0 && old < m_model->rowCount()) {
        update(m_model->index(old));
    }
    if (row < 0) {
        m_moreFade->stop();
        m_more->hide();
        return;
    }
    // The open conversation's button is always drawn; any other one fades in under the pointer.
    const bool shown = m_model->index(row).data(HistoryModel::ActiveRole).toBool();
    m_moreFade->stop();
    const int duration = shown ? 0 : Motion::duration(kMoreFadeMs);
    if (duration <= 0) {
        m_more->setContentOpacity(1.0);
    } else {
        m_more->setContentOpacity(kMoreHiddenOpacity);
        m_moreFade->setDuration(duration);
        m_moreFade->setStartValue(kMoreHiddenOpacity);
        m_moreFade->setEndValue(1.0);
        m_moreFade->start();
    }
    placeOverlays();
    m_more->show();
    update(m_model->index(row));
}

QPoint HistoryListView::menuPosition(int row) const {
    const QRect more = HistoryDelegate::moreActionsRect(visualRect(m_model->index(row)));
    return viewport()->mapToGlobal(more.bottomLeft());
}

void HistoryListView::placeOverlays() {
    if (!m_model) {
        return;
    }
    if (m_moreRow >= 0 && m_moreRow < m_model->rowCount()) {
        m_more->setGeometry(HistoryDelegate::moreActionsRect(visualRect(m_model->index(m_moreRow))));
    }
    if (m_renameField) {
        const int row = m_model->rowOfID(m_renameID);
        if (row < 0) {
            m_renameField->hide();
        } else {
            m_renameField->setGeometry(visualRect(m_model->index(row)).adjusted(4, 1, -4, -1));
            m_renameField->show();
        }
    }
    if (m_footer) {
        const int height = m_footer->sizeHint().height();
        m_footer->setGeometry(0, contentsSize().height() - verticalOffset(), viewport()->width(), height);
    }
}

void HistoryListView::updateGeometries() {
    // The list sets the bar's range for its rows alone, which pulls a position in the footer
    // back to the last row: the section row the user is on would leave the view.
    const int kept = verticalScrollBar()->value();
    QListView::updateGeometries();
    // The footer is part of what scrolls.
    const int footer = m_footer && !m_footer->isHidden() ? m_footer->sizeHint().height() : 0;
    const int total = contentsSize().height() + footer;
    // Shown or hidden here, not as needed: the list would judge by its rows alone and hide the
    // bar over a footer below the fold, which this shows again, on and on.
    const Qt::ScrollBarPolicy bar =
        total > viewport()->height() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != bar) {
        setVerticalScrollBarPolicy(bar);
    }
    if (m_footer) {
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setRange(0, qMax(0, total - viewport()->height()));
        verticalScrollBar()->setValue(kept);
    }
    placeOverlays();
}

void HistoryListView::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    // The pinned label stays put while the rows move: pixels moved with the rows would carry it
    // along, so the list is drawn again whole.
    if (m_pinnedShown || pinned().header >= 0) {
        viewport()->update();
    }
    placeOverlays();
}

void HistoryListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    placeOverlays();
}

bool HistoryListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_footer && event->type() == QEvent::LayoutRequest) {
        updateGeometries();
    } else if (watched == m_more) {
        switch (event->type()) {
        case QEvent::FocusOut:
            QMetaObject::invokeMethod(this, &HistoryListView::updateMoreActions, Qt::QueuedConnection);
            break;
        case QEvent::FocusIn:
            m_more->update();
            break;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                m_more->click();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QListView::eventFilter(watched, event);
}

void HistoryListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    if (m_model) {
        // Drawn, the groups are those of the moment, also after the clock jumped; the model
        // changes its rows only once this paint is over.
        QMetaObject::invokeMethod(m_model, &HistoryModel::regroupIfDue, Qt::QueuedConnection);
    }
    const Pinned pin = pinned();
    m_pinnedShown = pin.header >= 0;
    if (!m_pinnedShown) {
        return;
    }
    QPainter p(viewport());
    p.fillRect(pin.rect, palette().color(QPalette::Window));
    HistoryDelegate::paintHeader(&p, pin.rect,
                                 m_model->index(pin.header).data(HistoryModel::TitleRole).toString());
}

} // namespace quelm
