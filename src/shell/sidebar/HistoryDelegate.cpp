/*
 * Paints the rows of the conversation history list and turns clicks on them into signals.
 * HistoryDelegate reads each row's kind and state from HistoryModel roles. Headers draw their
 * label along the row's bottom and messages draw grey text. Conversations draw a rounded plate
 * when active, hovered or focused, then the title with query matches highlighted, then an ellipsis
 * unless the HistoryListView's own button stands over that row. A row being renamed is left empty
 * for RenameField, which keeps Escape for itself and reports it as cancelled.
 */
#include "shell/sidebar/HistoryDelegate.h"

#include "shell/sidebar/HistoryListView.h"
#include "shell/sidebar/HistoryModel.h"
#include "ui/HighlightedMatches.h"
#include "ui/Icons.h"
#include "ui/PlainText.h"
#include "ui/Style.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace quelm {

namespace {
constexpr int kHistoryPadH = 10;
// Side of the square more-actions button; with kHistoryPadH it fixes where moreActionsRect puts it
// and where the title must stop.
constexpr int kMore = 22;
constexpr qreal kHistoryRadius = 8;

// Fits the title to the rectangle's width and draws it centred vertically, with the query's
// matches marked only on the characters still shown.
void drawTitle(QPainter* p, const QRect& rect, const QString& data, const QString& query,
               const QColor& color) {
    // A prefix of the data, as long: the matches found in it stay on their characters.
    const QString title = PlainText::name(data);
    const QFont font = Style::font(13);
    const QFontMetrics fm(font);
    const QString shown = fm.elidedText(title, Qt::ElideRight, rect.width());
    // The elided text is a prefix of the title plus an ellipsis: highlights keep to the prefix.
    const int kept = shown == title ? int(title.size()) : int(shown.size()) - 1;
    QList<QTextLayout::FormatRange> ranges;
    for (QTextLayout::FormatRange range : highlightedMatches(title, query).ranges) {
        // For example, "Project notes" elided to "Project n…" keeps 9 characters: a match at 7 of
        // length 5 is cut to length 2, and one starting at 10 is dropped.
        if (range.start >= kept) {
            continue;
        }
        range.length = qMin(range.length, kept - range.start);
        ranges.append(range);
    }
    QTextLayout layout(shown, font);
    layout.setFormats(ranges);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // One ellipsis of slack, so the text already elided to the rectangle's width lays out whole on
    // this single line instead of losing its tail to a line never created.
    line.setLineWidth(rect.width() + fm.horizontalAdvance(QChar(0x2026)));
    layout.endLayout();
    p->save();
    p->setPen(color);
    layout.draw(p, QPointF(rect.left(), rect.top() + (rect.height() - line.height()) / 2));
    p->restore();
}
} // namespace

RenameField::RenameField(QWidget* parent)
    : QLineEdit(parent) {
    setObjectName(QStringLiteral("renameField"));
    setFrame(false);
    setFont(Style::font(13));
    setTextMargins(8, 0, 8, 0);
    setAttribute(Qt::WA_TranslucentBackground);
}

bool RenameField::event(QEvent* event) {
    // Escape is the field's own, also while a window shortcut (stop an answer) holds the key.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

// Escape ends the rename through cancelled and goes no further; QLineEdit never sees it.
void RenameField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit cancelled();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void RenameField::paintEvent(QPaintEvent* event) {
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        // Inset by half a pixel so the 1-pixel border falls on whole pixels inside the field.
        plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        p.fillPath(plate, Style::primary(0.06));
        QColor border = Style::accentColor();
        border.setAlphaF(0.35);
        p.setPen(QPen(border, 1));
        p.drawPath(plate);
    }
    QLineEdit::paintEvent(event);
}

HistoryDelegate::HistoryDelegate(QObject* parent)
    : QStyledItemDelegate(parent) {}

// For a row at x 0 of width 240, right() is 239, so the square spans 211 to 232, leaving 7 pixels
// to the edge, centred vertically in the row.
QRect HistoryDelegate::moreActionsRect(const QRect& rowRect) {
    return {rowRect.right() - kHistoryPadH - kMore + 4, rowRect.top() + (rowRect.height() - kMore) / 2, kMore,
            kMore};
}

// The bottom kHeaderLabelHeight pixels of the row; anything above them stays empty.
QRect HistoryDelegate::headerLabelRect(const QRect& rowRect) {
    return rowRect.adjusted(0, rowRect.height() - kHeaderLabelHeight, 0, 0);
}

QSize HistoryDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Every row, header, message or conversation, has the same height.
    return {0, kRowHeight};
}

void HistoryDelegate::paintHeader(QPainter* painter, const QRect& rect, const QString& label) {
    painter->save();
    painter->setFont(Style::font(11, QFont::DemiBold));
    painter->setPen(Style::secondary());
    painter->drawText(rect.adjusted(kHistoryPadH, 0, -kHistoryPadH, -2), Qt::AlignLeft | Qt::AlignBottom,
                      label);
    painter->restore();
}

void HistoryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const auto kind = static_cast<HistoryModel::Kind>(index.data(HistoryModel::KindRole).toInt());
    const QString title = index.data(HistoryModel::TitleRole).toString();
    const QRect rect = option.rect;
    if (kind == HistoryModel::Kind::Header) {
        paintHeader(painter, headerLabelRect(rect), title);
        return;
    }
    if (kind == HistoryModel::Kind::Message) {
        painter->save();
        painter->setFont(Style::font(12));
        painter->setPen(Style::secondary());
        painter->drawText(rect.adjusted(14, 0, -14, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
        painter->restore();
        return;
    }
    // Nothing is painted, not even the plate, while the row is being renamed.
    if (index.data(HistoryModel::RenamingRole).toBool()) {
        return; // the rename field covers the row
    }
    const bool active = index.data(HistoryModel::ActiveRole).toBool();
    const bool hovering = option.state & QStyle::State_MouseOver;
    const bool focused = option.state & QStyle::State_HasFocus;
    const QRectF plateRect = QRectF(rect).adjusted(0, 0.5, 0, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(plateRect, kHistoryRadius, kHistoryRadius);
    if (active || hovering || focused) {
        // The active row gets the stronger tint; a merely hovered or focused one the fainter.
        painter->fillPath(plate, Style::primary(active ? 0.08 : 0.04));
    }
    if (focused) {
        // Stroked inside the row: a ring that spills over a neighbour stays there when only
        // this row is drawn again.
        constexpr qreal ringWidth = 1.5;
        QPainterPath ring;
        ring.addRoundedRect(
            QRectF(rect).adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2),
            kHistoryRadius, kHistoryRadius);
        painter->setPen(QPen(Style::accentColor(), ringWidth));
        painter->drawPath(ring);
    }
    const QRect more = moreActionsRect(rect);
    // The title stops 4 pixels short of the more-actions square: with the row above, it is 211 - 4
    // - 10 = 197 wide.
    const QRect titleRect(rect.left() + kHistoryPadH, rect.top(),
                          more.left() - 4 - rect.left() - kHistoryPadH, rect.height());
    drawTitle(painter, titleRect, title, index.data(HistoryModel::QueryRole).toString(),
              Style::primary(active ? 1.0 : 0.82));
    // The list's own button stands over the row it serves and draws itself there.
    const auto* view = qobject_cast<const HistoryListView*>(option.widget);
    // The ellipsis shows on the active or hovered row, except the row where the view shows its own
    // button.
    if ((active || hovering) && !(view && view->moreActionsRow() == index.row())) {
        painter->drawPixmap(more.adjusted(5, 5, -5, -5),
                            Icons::pixmap(QStringLiteral("ellipsis"), 12, Style::secondary()));
    }
    painter->restore();
}

bool HistoryDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<HistoryModel::Kind>(index.data(HistoryModel::KindRole).toInt()) ==
            HistoryModel::Kind::Conversation) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left release inside the row counts, and it is consumed; other events, buttons and
        // row kinds go to the base class.
        if (mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint())) {
            // A release on the ellipsis square opens the actions at the pointer's screen position;
            // anywhere else in the row selects the conversation.
            if (moreActionsRect(option.rect).contains(mouse->position().toPoint())) {
                emit moreActionsClicked(index, mouse->globalPosition().toPoint());
            } else {
                emit conversationClicked(index);
            }
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace quelm
