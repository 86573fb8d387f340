#pragma once

#include "service/records/ConversationSummary.h"
#include "shell/sidebar/HistoryBuckets.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace quelm {

class AppState;
class HistoryDelegate;
class HistoryListView;
class HistoryModel;
class ScreenRegistry;
class SidebarHeaderButton;
class SidebarSectionRow;
class SymbolButton;

// The main window's first column: New chat, the history search, the conversation history
// in date groups, and the rows of the other sections. It writes the section into
// AppState.selectedSection, which the main window shares.
class SidebarNav : public QWidget {
    Q_OBJECT
public:
    SidebarNav(AppState& state, const ScreenRegistry& screens, QWidget* parent = nullptr,
               Clock clock = systemClock());

    // Empties the transcript and selects the chat section; the composer's focus is left alone.
    void newChat();

    QString query() const;
    void setQuery(const QString& query);

    void selectConversation(const ConversationSummary& conversation);
    void beginRename(const ConversationSummary& conversation);
    void commitRename();
    void cancelRename();
    std::optional<QString> renamingID() const { return m_renamingID; }
    void requestDelete(const ConversationSummary& conversation);
    // The open confirmation, null when none is shown.
    QMessageBox* deleteConfirmation() const { return m_deleteBox; }

    static QString chatLink(const QString& id);
    static void copyLink(const ConversationSummary& conversation);
    static void copyTitle(const QString& title);

    // The menu of a row's context menu and its "More actions" button.
    // From the keyboard its first item is active.
    void showRowMenu(const ConversationSummary& conversation, const QPoint& globalPos,
                     bool fromKeyboard = false);
    // Its items, in order: Rename, Copy link, Copy title, a divider, Delete.
    class QMenu* makeRowMenu(const ConversationSummary& conversation, QWidget* parent);

    HistoryListView* historyList() const { return m_list; }
    QLineEdit* searchField() const { return m_search; }
    QList<SidebarSectionRow*> sectionRows() const { return m_sectionRows; }
    // The row of the section shown; null for the chat, which has none.
    SidebarSectionRow* selectedRow() const;

signals:
    // The row of the section shown changed, or was made again.
    void selectedRowChanged(SidebarSectionRow* row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildFooter();
    void updateActive();
    void closeRenameField(bool committed);
    // A second Escape in the search: to the composer when the chat shows, else to the history.
    void leaveSearch();

    AppState& m_state;
    const ScreenRegistry& m_screens;
    SidebarHeaderButton* m_newChat;
    QLineEdit* m_search;
    SymbolButton* m_clearSearch;
    HistoryModel* m_model;
    HistoryDelegate* m_delegate;
    HistoryListView* m_list;
    QVBoxLayout* m_footerLayout;
    QList<SidebarSectionRow*> m_sectionRows;
    std::optional<QString> m_renamingID;
    std::optional<QString> m_renamingTitle;
    QString m_renameBuffer;
    QPointer<QMessageBox> m_deleteBox;
};

} // namespace quelm
