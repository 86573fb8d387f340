#pragma once

#include <QListView>
#include <QPointer>

#include <functional>

class QVariantAnimation;

namespace quelm {

class HistoryModel;
class RenameField;
class SymbolButton;

// The history list: rows of one height, a scroll bar while the history and the section rows
// are taller than the list, hover tracking, and the label of the group at the top kept pinned
// while its rows scroll under it, until the next group's header pushes it out. The section
// rows' footer follows the last row and scrolls with the history. From the keyboard the arrows move among
// the conversations (headers are passed over), Return or Space opens one, and the menu key or
// Shift+F10 opens its menu; Tab goes on to the "More actions" button of that row.
class HistoryListView : public QListView {
    Q_OBJECT
public:
    explicit HistoryListView(QWidget* parent = nullptr);

    void setHistoryModel(HistoryModel* model);
    // The label pinned at the top, empty when the group's own header is in view.
    QString pinnedLabel() const;
    // Where it is drawn in the viewport; empty when it is not.
    QRect pinnedRect() const;

    // Placed after the last row, as wide as the list, scrolled with it.
    void setFooter(QWidget* footer);
    QWidget* footer() const { return m_footer; }
    // Places the footer again after its rows changed, without waiting for its layout's turn.
    void updateFooter();

    // A row scrolled to shows below the pinned label, never under it.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // One "More actions" button, over the row under the pointer, or over the keyboard's row
    // while the list or the button has the keyboard; -1 when it is not shown.
    SymbolButton* moreActionsButton() const { return m_more; }
    int moreActionsRow() const { return m_moreRow; }

    // The rename field is kept over the row of that conversation whatever the list does
    // meanwhile (a reload, a search); hidden while the row is not shown. Null: none.
    void setRenameField(RenameField* field, const QString& id);
    RenameField* renameField() const;

    // The row the keyboard is on; -1 when none.
    int currentRow() const;
    void setCurrentRow(int row);

signals:
    void conversationActivated(int row);
    void menuRequested(int row, const QPoint& globalPos);
    // Up from the first conversation: back to what is above the list.
    void leftAtTop();

protected:
    void paintEvent(QPaintEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pinned {
        int header = -1;
        QRect rect;
    };
    Pinned pinned() const;
    // Scrolls a footer row into view.
    void revealFooterRow(QWidget* row);
    // Scrolls the rows down until `rect` (in the viewport, asked again after each step) lies
    // below the pinned label.
    void clearOfPin(const std::function<QRect()>& rect);
    bool isConversation(int row) const;
    // The first conversation row from `from` on in the direction of step; -1 when none.
    int conversationFrom(int from, int step) const;
    void placeOverlays();
    void updateMoreActions();
    void setHoverRow(int row);
    QPoint menuPosition(int row) const;

    HistoryModel* m_model = nullptr;
    QPointer<QWidget> m_footer;
    SymbolButton* m_more;
    QVariantAnimation* m_moreFade;
    int m_moreRow = -1;
    int m_hoverRow = -1;
    QPointer<RenameField> m_renameField;
    QString m_renameID;
    // Kept across a reset of the model, which forgets the current index.
    QString m_currentID;
    int m_currentBeforeReset = -1;
    QString m_moreID;
    bool m_pinnedShown = false;
};

} // namespace quelm
