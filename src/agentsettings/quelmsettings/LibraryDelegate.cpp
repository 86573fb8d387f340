/*
 * Paints library rows and turns clicks on their two controls into requests. switchRect and
 * deleteRect derive the control rectangles from the row rectangle alone, so paint, editorEvent,
 * helpEvent and the view's row button all agree on where the controls sit. The name and
 * description are laid out to the left of the delete button. Busy rows are drawn faded and swallow
 * clicks on the controls without emitting anything.
 */
#include "agentsettings/quelmsettings/LibraryDelegate.h"

#include "agentsettings/ScreenText.h"
#include "agentsettings/quelmsettings/LibraryModel.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLines.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace quelm {

namespace {

constexpr int kLibraryPadX = 14;
constexpr int kLibraryPadY = 9;
constexpr int kSwitchW = 36;
constexpr int kSwitchH = 20;
constexpr int kDeleteSize = 24;

} // namespace

QRect LibraryDelegate::switchRect(const QRect& row) {
    // Right-aligned inside the padding and vertically centred. For example, a row whose right edge
    // is 399 gives left 399 − 14 − 36 + 1 = 350, so the track covers x 350..385.
    return QRect(row.right() - kLibraryPadX - kSwitchW + 1, row.center().y() - kSwitchH / 2, kSwitchW,
                 kSwitchH);
}

QRect LibraryDelegate::deleteRect(const QRect& row) {
    const QRect s = switchRect(row);
    // Placed 12 px left of the switch: with the switch's left at 350, the button covers x
    // 314..337.
    return QRect(s.left() - 12 - kDeleteSize, row.center().y() - kDeleteSize / 2, kDeleteSize, kDeleteSize);
}

QSize LibraryDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    const int name = QFontMetrics(screentext::body()).height();
    const int caption = QFontMetrics(screentext::caption()).lineSpacing();
    // The height is fixed at padding, one name line, 2 px, two caption lines and padding, which
    // matches the two-line cap in paint; the width is only a nominal minimum.
    return QSize(200, kLibraryPadY + name + 2 + 2 * caption + kLibraryPadY);
}

void LibraryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const bool busy = index.data(LibraryModel::BusyRole).toBool();
    const bool enabled = index.data(LibraryModel::EnabledRole).toBool();
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (hovered) {
        painter->fillRect(row, Style::primary(0.04));
    }
    // Separator under every row.
    painter->fillRect(QRect(row.left() + kLibraryPadX, row.bottom(), row.width() - 2 * kLibraryPadX, 1),
                      Style::primary(0.08));

    // Text stops 12 px short of the delete button; qMax keeps at least 20 px for very narrow rows.
    const int textRight = deleteRect(row).left() - 12;
    const int width = qMax(20, textRight - row.left() - kLibraryPadX);
    int y = row.top() + kLibraryPadY;
    const QFont nameFont = screentext::body();
    painter->setFont(nameFont);
    painter->setPen(Style::primary());
    const QFontMetrics nameMetrics(nameFont);
    painter->drawText(QRect(row.left() + kLibraryPadX, y, width, nameMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      elidedLine(index.data(Qt::DisplayRole).toString(), nameMetrics, width));
    y += nameMetrics.height() + 2;
    const QFont captionFont = screentext::caption();
    painter->setFont(captionFont);
    painter->setPen(Style::secondary());
    const int lineHeight = QFontMetrics(captionFont).lineSpacing();
    for (const QString& line :
         wrappedLines(index.data(LibraryModel::DescriptionRole).toString(), captionFont, width, 2)) {
        painter->drawText(QRect(row.left() + kLibraryPadX, y, width, lineHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }

    // Set after the text, so only the two controls fade on a busy row.
    const qreal opacity = busy ? 0.4 : 1.0;
    painter->setOpacity(opacity);
    // The delete button: always there, so it can be reached without hovering first.
    const QRect del = deleteRect(row);
    painter->drawPixmap(
        del.adjusted(4, 4, -4, -4),
        Icons::pixmap(QStringLiteral("trash"), kDeleteSize - 8, hovered ? Style::red() : Style::secondary()));
    // The switch.
    const QRectF track = switchRect(row);
    painter->setPen(Qt::NoPen);
    painter->setBrush(enabled ? Style::accentColor() : Style::primary(0.18));
    painter->drawRoundedRect(track, kSwitchH / 2.0, kSwitchH / 2.0);
    const qreal knob = kSwitchH - 4;
    // A 16 px knob inset 2 px from the track, at the right end when enabled and the left end
    // otherwise.
    const qreal knobX = enabled ? track.right() - knob - 2 : track.left() + 2;
    painter->setBrush(Qt::white);
    painter->drawEllipse(QRectF(knobX, track.top() + 2, knob, knob));
    if (option.state & QStyle::State_HasFocus) {
        // The row the keyboard acts on.
        painter->setOpacity(1.0);
        painter->setPen(QPen(Style::accentColor(), 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(row).adjusted(2, 2, -2, -2), 6, 6);
    }
    painter->restore();
}

bool LibraryDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    // Only a release acts; other events are handled below without emitting.
    if (event->type() != QEvent::MouseButtonRelease) {
        // Presses on the controls are taken too, so they do not select the row.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // Presses elsewhere on the row pass through to the view's normal handling.
            return switchRect(option.rect).contains(at) || deleteRect(option.rect).contains(at);
        }
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    const QPoint at = mouse->position().toPoint();
    const bool onSwitch = switchRect(option.rect).contains(at);
    const bool onDelete = deleteRect(option.rect).contains(at);
    if (!onSwitch && !onDelete) {
        return false;
    }
    // Still consumed so that the click does not fall through to the row, but nothing is emitted.
    if (index.data(LibraryModel::BusyRole).toBool()) {
        return true;
    }
    const QString id = index.data(LibraryModel::IdRole).toString();
    if (onSwitch) {
        // Asks for the opposite of the model's flag; the switch moves only when the store replaces
        // the items.
        emit toggleRequested(id, !index.data(LibraryModel::EnabledRole).toBool());
    } else {
        emit deleteRequested(id);
    }
    return true;
}

bool LibraryDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Only the delete button has its own tooltip; elsewhere the base class decides.
    if (event && deleteRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), tr("Delete"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace quelm
