#pragma once

#include <QStyledItemDelegate>

namespace quelm {

// Paints the rows of the settings-like lists (section headers, labelled values, links, two-line
// entries) from roles of any model, so a list of tens of thousands of rows costs one painter,
// not a widget per row. Text is drawn as plain text: names from the service are never markup.
class ListRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 200, // a Kind
        ValueRole,                     // Value rows: the text on the trailing side
        SecondaryValueRole,            // bool: the value in the caption style, faded
        CaptionRole,                   // TwoLine rows: the second line's first text
        CaptionDetailRole,             // TwoLine rows: the second line's text after it
        SymbolRole,                    // Link rows: the symbol in front of the text
        KeyRole,                       // what the row stands for (an id), for whoever handles it
        DeletableRole,                 // bool: a "Delete" control on the trailing side
        BusyRole,                      // bool: an action on the row is in flight
    };
    enum Kind { Header, Value, Link, TwoLine };

    explicit ListRowDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where a deletable row draws its "Delete" control, within the row's rectangle.
    static QRect deleteRect(const QRect& row);
    static constexpr int kInset = 16;

signals:
    // The "Delete" control of a row that is not busy was clicked.
    void deleteRequested(const QModelIndex& index);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

} // namespace quelm
