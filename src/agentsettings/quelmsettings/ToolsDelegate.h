#pragma once

#include <QStyledItemDelegate>

namespace quelm {

// Draws the tool list: group headers, and tool rows with the name, "Unavailable" at the
// trailing end when the tool cannot be used, and the whole description wrapped under it.
class ToolsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QString unavailableText();
};

} // namespace quelm
