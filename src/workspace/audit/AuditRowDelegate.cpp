/*
 * Paints each audit row as two elided lines, the action over its caption, with a faint separator
 * along the bottom. sizeHint ignores the index and derives one fixed height from the two fonts,
 * which suits a list with uniform item sizes.
 */
#include "workspace/audit/AuditRowDelegate.h"

#include "ui/Style.h"
#include "ui/TextLines.h"
#include "workspace/audit/AuditLogModel.h"

#include <QPainter>

namespace quelm {

QSize AuditRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const QFontMetrics action(Style::font(12, QFont::Medium));
    const QFontMetrics caption(Style::font(10));
    // The 2 is the gap between the lines, and 14 is the 7 px top and bottom padding that paint()
    // removes. Example: lines of 16 and 13 px give a 45 px row.
    return {option.rect.width(), action.height() + caption.height() + 2 + 14};
}

void AuditRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    // Saved and restored so this row's font and pen do not carry over to the next thing the
    // painter draws.
    p->save();
    // 14 px at each side and 7 px top and bottom, matching the height sizeHint reserves.
    const QRect r = option.rect.adjusted(14, 7, -14, -7);
    const QFont actionFont = Style::font(12, QFont::Medium);
    const QFontMetrics actionMetrics(actionFont);
    p->setFont(actionFont);
    p->setPen(Style::primary());
    p->drawText(QRect(r.left(), r.top(), r.width(), actionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                elidedLine(index.data(Qt::DisplayRole).toString(), actionMetrics, r.width()));
    const QFont captionFont = Style::font(10);
    const QFontMetrics captionMetrics(captionFont);
    p->setFont(captionFont);
    p->setPen(Style::secondary());
    p->drawText(QRect(r.left(), r.top() + actionMetrics.height() + 2, r.width(), captionMetrics.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                elidedLine(index.data(AuditLogModel::CaptionRole).toString(), captionMetrics, r.width()));
    p->setPen(Style::primary(0.08));
    // The separator is inset by the same 14 px as the text.
    p->drawLine(option.rect.bottomLeft() + QPoint(14, 0), option.rect.bottomRight() - QPoint(14, 0));
    p->restore();
}

} // namespace quelm
