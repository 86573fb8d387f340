/*
 * Lays out and paints the rows of the tool list. sizeHint and paint measure with the same fonts
 * and the same bounded description, so each row's height fits what is drawn into it. Headers get a
 * top gap and one line. Tool rows get a name line, a 2-pixel gap and the wrapped description, with
 * vertical padding around them.
 */
#include "agentsettings/quelmsettings/ToolsDelegate.h"

#include "agentsettings/ScreenText.h"
#include "agentsettings/quelmsettings/ToolsModel.h"
#include "ui/PlainText.h"
#include "ui/Style.h"
#include "ui/TextLines.h"

#include <QAbstractItemView>
#include <QPainter>

namespace quelm {

namespace {

constexpr int kToolsPadX = 14;
constexpr int kToolsPadY = 8;
constexpr int kHeaderTop = 16;

// The width rows are laid out in: the list's viewport, which follows the window.
int rowWidth(const QStyleOptionViewItem& option) {
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) {
        return view->viewport()->width();
    }
    // With no item view behind the option, it falls back to the row's own width, and to 400 when
    // that is not positive.
    return option.rect.width() > 0 ? option.rect.width() : 400;
}

// The description as it is laid out: wrapped in full, so a very long one is cut first.
QString shownDescription(const QModelIndex& index) {
    return PlainText::bounded(index.data(ToolsModel::DescriptionRole).toString());
}

// Measures the wrapped caption text at the given width; the 100000 height only keeps the measuring
// rectangle from cutting lines.
QRect descriptionBounds(const QString& text, int width) {
    return QFontMetrics(screentext::caption())
        .boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignLeft, text);
}

} // namespace

QString ToolsDelegate::unavailableText() {
    return tr("Unavailable");
}

QSize ToolsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int width = rowWidth(option);
    if (index.data(ToolsModel::IsHeaderRole).toBool()) {
        return QSize(width, kHeaderTop + QFontMetrics(screentext::sectionHeader()).height() + 6);
    }
    const int name = QFontMetrics(screentext::body()).height();
    // Wrapped at the viewport width less both side paddings, the width paint wraps at, since the
    // row's height comes from this measure.
    const int description = descriptionBounds(shownDescription(index), width - 2 * kToolsPadX).height();
    // For example, with a 17-pixel name line and a description wrapped to two 15-pixel lines: 8 +
    // 17 + 2 + 30 + 8 = 65.
    return QSize(width, kToolsPadY + name + 2 + description + kToolsPadY);
}

void ToolsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    painter->save();
    const QRect row = option.rect;
    const int width = row.width() - 2 * kToolsPadX;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (index.data(ToolsModel::IsHeaderRole).toBool()) {
        painter->setFont(screentext::sectionHeader());
        painter->setPen(Style::secondary());
        const QFontMetrics metrics(screentext::sectionHeader());
        painter->drawText(QRect(row.left() + kToolsPadX, row.top() + kHeaderTop, width, metrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, elidedLine(text, metrics, width));
        // Restored before the early return, so the header's font and pen do not carry into the
        // next row painted.
        painter->restore();
        return;
    }
    // A one-pixel separator on the row's last pixel line, inset by the side padding.
    painter->fillRect(QRect(row.left() + kToolsPadX, row.bottom(), width, 1), Style::primary(0.08));
    int y = row.top() + kToolsPadY;
    const QFontMetrics nameMetrics(screentext::body());
    int nameWidth = width;
    if (!index.data(ToolsModel::AvailableRole).toBool()) {
        const QFontMetrics small(screentext::caption2());
        const int w = small.horizontalAdvance(unavailableText());
        painter->setFont(screentext::caption2());
        painter->setPen(Style::secondary());
        painter->drawText(QRect(row.right() - kToolsPadX - w, y, w + 1, nameMetrics.height()),
                          Qt::AlignRight | Qt::AlignVCenter, unavailableText());
        // The name gives up the label's width plus an 8-pixel gap. In a 400-pixel row the width is
        // 372, and a 70-pixel label leaves the name 294 pixels before eliding.
        nameWidth -= w + 8;
    }
    painter->setFont(screentext::body());
    painter->setPen(Style::primary());
    painter->drawText(QRect(row.left() + kToolsPadX, y, nameWidth, nameMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, elidedLine(text, nameMetrics, nameWidth));
    y += nameMetrics.height() + 2;
    const QString description = shownDescription(index);
    painter->setFont(screentext::caption());
    painter->setPen(Style::secondary());
    painter->drawText(
        QRect(row.left() + kToolsPadX, y, width, descriptionBounds(description, width).height()),
        Qt::TextWordWrap | Qt::AlignLeft, description);
    painter->restore();
}

} // namespace quelm
