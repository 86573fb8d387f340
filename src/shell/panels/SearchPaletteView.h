#pragma once

#include "service/records/ConversationSummary.h"

#include <QAbstractListModel>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace quelm {

class ConversationOpener;

// The palette's results: the conversations whose title or summary contains the query.
class SearchPaletteModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SummaryRole = Qt::UserRole + 1, SelectedRole };
    using QAbstractListModel::QAbstractListModel;

    void setResults(QList<ConversationSummary> results);
    const QList<ConversationSummary>& results() const { return m_results; }
    void setSelectedRow(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<ConversationSummary> m_results;
    int m_selected = 0;
};

// Finds a conversation by title or summary and opens it from the keyboard: typing filters,
// Up and Down move the selection, Return or a click opens, Escape dismisses. The query stays
// from one showing to the next.
class SearchPaletteView : public QWidget {
    Q_OBJECT
public:
    explicit SearchPaletteView(ConversationOpener& conversations, QWidget* parent = nullptr);

    QString query() const;
    void setQuery(const QString& query);
    const QList<ConversationSummary>& results() const { return m_model->results(); }

    void moveSelectionUp();
    void moveSelectionDown();
    void openSelected();
    // The palette came on screen: the query field takes the keyboard with the last query
    // selected, the first row is selected.
    void prepareForShowing();

    // The text shown instead of the list, empty while rows show.
    QString emptyText() const;

signals:
    // Escape, or a conversation was chosen: the palette is to go (before the conversation opens).
    void dismissRequested();
    // A conversation was chosen and is opening in the chat screen.
    void conversationOpened();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void setSelectedIndex(int index);

    ConversationOpener& m_conversations;
    QLineEdit* m_query;
    QStackedWidget* m_stack;
    QLabel* m_empty;
    QListView* m_list;
    SearchPaletteModel* m_model;
    int m_selectedIndex = 0;
};

} // namespace quelm
