#pragma once

#include <QStyledItemDelegate>

namespace quelm {

// Draws one bundle as a card: name with the installed badge, tagline, up to three lines of what
// it does, version and counts, and "Install" or "Uninstall" — or a spinner while its request runs,
// so a bundle cannot get a second action meanwhile.
class MarketplaceItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QRect buttonRect(const QRect& row, bool installed);
    static QString buttonText(bool installed);
    // The meta line's three texts: "v1.0", the agent count and the skill count.
    static QStringList metaTexts(const QModelIndex& index);

    // The spinner's turn, advanced by the view while a bundle is busy.
    void setSpinnerAngle(int degrees) { m_angle = degrees; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    void installRequested(const QString& id);
    void uninstallRequested(const QString& id);

private:
    int m_angle = 0;
};

} // namespace quelm
