/*
 * Lays out the sidebar column from top to bottom: the New chat button, the search plate, the
 * history list, and a footer of section rows that the list carries and scrolls. AppState feeds the
 * conversations into the history model; its conversation and section changes go to updateActive,
 * which marks the active history row and section row and emits selectedRowChanged. The footer is
 * rebuilt whenever the session's sign-in status or the profile's administrator flag changes, since
 * the registry's offers can hang on either. Row actions arrive from the delegate's clicks, the
 * list's keyboard signals and the context menu. A rename keeps its state in three members from
 * beginRename until closeRenameField clears them. Every change to the conversation store runs
 * through startTask on AppState.
 */
#include "shell/mainwindow/SidebarNav.h"

#include "appstate/AppState.h"
#include "core/Tasks.h"
#include "shell/ScreenRegistry.h"
#include "shell/mainwindow/SidebarHeaderButton.h"
#include "shell/sidebar/HistoryDelegate.h"
#include "shell/sidebar/HistoryListView.h"
#include "shell/sidebar/HistoryModel.h"
#include "shell/sidebar/SidebarSectionRow.h"
#include "ui/DeleteConfirmation.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/SymbolButton.h"
#include "stores/workspace/ProfileStore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace quelm {

namespace {

// The search row's faint rounded plate.
class SearchPlate : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(plate, Style::primary(0.05));
    }
};

// The thin line between the history and the section rows.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(13);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // A half-pixel line at y 6 of the 13-pixel height, inset 10 on each side; in a 220-pixel
        // column it runs from x 10 to 210.
        p.fillRect(QRectF(10, 6, width() - 20, 0.5), Style::primary(0.08));
    }
};

} // namespace

SidebarNav::SidebarNav(AppState& state, const ScreenRegistry& screens, QWidget* parent, Clock clock)
    : QWidget(parent)
    , m_state(state)
    , m_screens(screens) {
    setObjectName(QStringLiteral("sidebarNav"));
    setWindowTitle(tr("quelm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_newChat = new SidebarHeaderButton(QStringLiteral("square.and.pencil"), tr("New chat"), this);
    m_newChat->setObjectName(QStringLiteral("newChatButton"));
    m_newChat->setAccessibleName(tr("New chat"));
    connect(m_newChat, &QAbstractButton::clicked, this, &SidebarNav::newChat);
    auto* newChatBox = new QVBoxLayout;
    newChatBox->setContentsMargins(10, 4, 10, 8);
    newChatBox->addWidget(m_newChat);
    layout->addLayout(newChatBox);

    auto* plate = new SearchPlate(this);
    auto* searchRow = new QHBoxLayout(plate);
    searchRow->setContentsMargins(10, 7, 10, 7);
    searchRow->setSpacing(6);
    auto* glass = new QLabel(plate);
    glass->setPixmap(Icons::pixmap(QStringLiteral("magnifyingglass"), 11, Style::secondary()));
    searchRow->addWidget(glass);
    m_search = new QLineEdit(plate);
    m_search->setObjectName(QStringLiteral("historySearch"));
    m_search->setFrame(false);
    m_search->setFont(Style::font(12));
    //: History search
    m_search->setPlaceholderText(tr("Search chats"));
    m_search->setAccessibleName(tr("Search chats"));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A transparent base lets the plate's fill show through the frameless field.
    QPalette searchPalette = m_search->palette();
    searchPalette.setColor(QPalette::Base, Qt::transparent);
    m_search->setPalette(searchPalette);
    searchRow->addWidget(m_search, 1);
    m_clearSearch = new SymbolButton(QStringLiteral("xmark.circle.fill"), 11, 14, plate);
    m_clearSearch->setObjectName(QStringLiteral("clearSearchButton"));
    m_clearSearch->setAccessibleName(tr("Clear search"));
    m_clearSearch->setSymbolColor(Style::primary(0.3));
    // Hidden while the query is empty; the textChanged handler shows it as soon as there is text.
    m_clearSearch->hide();
    searchRow->addWidget(m_clearSearch);
    auto* searchBox = new QVBoxLayout;
    searchBox->setContentsMargins(10, 0, 10, 8);
    searchBox->addWidget(plate);
    layout->addLayout(searchBox);

    // The model is handed the clock the constructor received.
    m_model = new HistoryModel(std::move(clock), this);
    m_delegate = new HistoryDelegate(this);
    m_list = new HistoryListView(this);
    m_list->setItemDelegate(m_delegate);
    m_list->setHistoryModel(m_model);
    // A right click emits customContextMenuRequested, which the handler below turns into the row
    // menu.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_list, 1);

    // The section rows follow the last bucket and scroll with the history.
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("sidebarFooter"));
    m_footerLayout = new QVBoxLayout(footer);
    m_footerLayout->setContentsMargins(0, 0, 0, 12);
    m_footerLayout->setSpacing(1);
    // The footer lives inside the list, so it scrolls with the history; rebuildFooter continues
    // this tab chain from the More actions button.
    m_list->setFooter(footer);
    setTabOrder(m_list, m_list->moreActionsButton());

    // Each keystroke filters the model and toggles the clear button together.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clearSearch->setVisible(!text.isEmpty());
        m_model->setQuery(text);
    });
    // Clearing emits textChanged, so the handler above hides the button and resets the model's
    // query.
    connect(m_clearSearch, &QAbstractButton::clicked, this, [this] { m_search->clear(); });
    // Catches Escape and Down in the search field before the field handles them.
    m_search->installEventFilter(this);
    connect(&m_state, &AppState::focusHistorySearchRequestChanged, this,
            [this] { m_search->setFocus(Qt::ShortcutFocusReason); });

    // A mouse click through the delegate and keyboard activation through the list both open the
    // conversation; a row for which the model returns no conversation does nothing.
    connect(m_delegate, &HistoryDelegate::conversationClicked, this, [this](const QModelIndex& index) {
        if (const ConversationSummary* c = m_model->conversation(index.row())) {
            selectConversation(*c);
        }
    });
    connect(m_list, &HistoryListView::conversationActivated, this, [this](int row) {
        if (const ConversationSummary* c = m_model->conversation(row)) {
            selectConversation(*c);
        }
    });
    connect(m_delegate, &HistoryDelegate::moreActionsClicked, this,
            [this](const QModelIndex& index, const QPoint& pos) {
                if (const ConversationSummary* c = m_model->conversation(index.row())) {
                    showRowMenu(*c, pos);
                }
            });
    // Keyboard menu requests pass true, so the first menu item starts out active.
    connect(m_list, &HistoryListView::menuRequested, this, [this](int row, const QPoint& pos) {
        if (const ConversationSummary* c = m_model->conversation(row)) {
            showRowMenu(*c, pos, true);
        }
    });
    // Up from the top of the history goes back to the search field.
    connect(m_list, &HistoryListView::leftAtTop, this,
            [this] { m_search->setFocus(Qt::BacktabFocusReason); });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (const ConversationSummary* c = m_model->conversation(m_list->indexAt(pos).row())) {
            // The position is in viewport coordinates and is mapped to the screen for the popup.
            showRowMenu(*c, m_list->viewport()->mapToGlobal(pos));
        }
    });

    // Loaded once here; after that, each conversationsChanged replaces the whole list.
    m_model->setConversations(m_state.conversations());
    connect(&m_state, &AppState::conversationsChanged, this,
            [this] { m_model->setConversations(m_state.conversations()); });
    connect(&m_state, &AppState::conversationIDChanged, this, &SidebarNav::updateActive);
    connect(&m_state, &AppState::selectedSectionChanged, this, &SidebarNav::updateActive);
    connect(m_state.session(), &SessionStatus::authStatusChanged, this, &SidebarNav::rebuildFooter);
    connect(m_state.profile(), &ProfileStore::isSuperAdminChanged, this, &SidebarNav::rebuildFooter);
    // No rows exist yet, so this sets only the model's active conversation; rebuildFooter calls
    // updateActive again once the rows exist.
    updateActive();
    rebuildFooter();
}

// The conversation is reset before the section switch, so the chat screen shows the empty
// transcript.
void SidebarNav::newChat() {
    m_state.newConversation();
    m_state.setSelectedSection(AppState::Section::Chat);
}

QString SidebarNav::query() const {
    return m_search->text();
}

void SidebarNav::setQuery(const QString& query) {
    m_search->setText(query);
}

void SidebarNav::updateActive() {
    const bool chat = m_state.selectedSection() == AppState::Section::Chat;
    // The history highlights the open conversation only while the chat shows; in any other section
    // no history row looks active.
    m_model->setActiveID(chat ? m_state.conversationID() : std::nullopt);
    for (SidebarSectionRow* row : m_sectionRows) {
        row->setSelected(row->section() == m_state.selectedSection());
    }
    // Emitted on every call, even when nothing changed, so listeners also learn of rows that were
    // made again.
    emit selectedRowChanged(selectedRow());
}

// The rows are built only for non-chat sections, so with the chat shown no row is selected and
// this returns null.
SidebarSectionRow* SidebarNav::selectedRow() const {
    for (SidebarSectionRow* row : m_sectionRows) {
        if (row->isSelected()) {
            return row;
        }
    }
    return nullptr;
}

void SidebarNav::rebuildFooter() {
    // Rows are deleted and the list emptied first; the loop then takes every item left in the
    // layout and deletes it with its widget.
    for (SidebarSectionRow* row : std::as_const(m_sectionRows)) {
        delete row;
    }
    m_sectionRows.clear();
    while (QLayoutItem* item = m_footerLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Every section the registry offers is shown here. An offer may hang on the signed-in user
    // and on the administrator answer that arrives after sign-in, so both rebuild the footer.
    QList<AppState::Section> sections;
    // The candidates in display order; the chat is not among them, since the history opens it.
    for (AppState::Section s :
         {AppState::Section::QuelmSettings, AppState::Section::Integrations, AppState::Section::Marketplace,
          AppState::Section::Profile, AppState::Section::Workspace, AppState::Section::Admin}) {
        if (m_screens.isOffered(s, m_state)) {
            sections.append(s);
        }
    }
    auto* footer = m_footerLayout->parentWidget();
    // Nothing is offered, so the footer hides and the list measures it again; m_sectionRows is
    // already empty, so selectedRow stays null.
    if (sections.isEmpty()) {
        footer->hide();
        m_list->updateFooter();
        return;
    }
    footer->show();
    auto* divider = new Divider(footer);
    m_footerLayout->addWidget(divider);
    // Shown at once like the rows below, so its height is counted in the same pass.
    divider->show();
    for (AppState::Section s : sections) {
        auto* row = new SidebarSectionRow(s, footer);
        // Each row captures its own section; the click only sets selectedSection, and
        // selectedSectionChanged then marks the row through updateActive.
        connect(row, &QAbstractButton::clicked, this, [this, s] { m_state.setSelectedSection(s); });
        m_footerLayout->addWidget(row);
        // Shown now, not on the next turn, so the history counts its height at once.
        row->show();
        m_sectionRows.append(row);
    }
    // Tab goes from the history and its "More actions" on to the rows, in the order shown.
    QWidget* previous = m_list->moreActionsButton();
    for (SidebarSectionRow* row : std::as_const(m_sectionRows)) {
        // With Profile and Admin offered, Tab runs More actions → Profile → Admin.
        setTabOrder(previous, row);
        previous = row;
    }
    m_list->updateFooter();
    // The old rows are gone, so updateActive marks the new row of the current section and emits
    // its pointer.
    updateActive();
}

void SidebarNav::selectConversation(const ConversationSummary& conversation) {
    AppState* state = &m_state;
    const QString id = conversation.id;
    // Only the id is copied into the task, not the summary, which belongs to the model's list and
    // can be replaced before the task runs.
    startTask(state, [state, id] { return state->openConversation(id); });
    // The section switches at once, without waiting for the conversation to load.
    m_state.setSelectedSection(AppState::Section::Chat);
}

void SidebarNav::beginRename(const ConversationSummary& conversation) {
    // A rename of another row brings the first row back unsaved.
    m_renameBuffer = conversation.title.value_or(QString());
    // The stored title is kept so that a commit without a change writes nothing.
    m_renamingID = conversation.id;
    m_renamingTitle = conversation.title;
    m_model->setRenamingID(m_renamingID);
    auto* field = new RenameField;
    field->setText(m_renameBuffer);
    // textEdited fires only for the user's edits, so the setText above leaves the buffer alone.
    connect(field, &QLineEdit::textEdited, this, [this](const QString& text) { m_renameBuffer = text; });
    connect(field, &QLineEdit::returnPressed, this, &SidebarNav::commitRename);
    connect(field, &RenameField::cancelled, this, &SidebarNav::cancelRename);
    // The field lives outside the list's rows, so a reload or a search never takes it away.
    m_list->setRenameField(field, conversation.id);
    // The name is typed into the field, never into the composer that had the keyboard.
    field->setFocus(Qt::OtherFocusReason);
}

void SidebarNav::closeRenameField(bool committed) {
    RenameField* field = m_list->renameField();
    // Read before anything is cleared: only a field that holds the keyboard needs a new place for
    // it.
    const bool typing = field && field->hasFocus();
    // Copied before reset, so the row can still be found below.
    const std::optional<QString> id = m_renamingID;
    m_renamingID.reset();
    m_renamingTitle.reset();
    m_model->setRenamingID(std::nullopt);
    // The keyboard moves on before the field goes, so it never falls to the next control in line.
    if (typing) {
        if (committed && m_state.selectedSection() == AppState::Section::Chat) {
            m_state.requestInputFocus();
        }
        // Else, and after Escape, back to the row.
        if (field->hasFocus()) {
            m_list->setCurrentRow(id ? m_model->rowOfID(*id) : -1);
            m_list->setFocus(Qt::OtherFocusReason);
        }
    }
    // Removed only after the keyboard has moved on.
    m_list->setRenameField(nullptr, QString());
}

void SidebarNav::commitRename() {
    // Return with no rename in progress does nothing.
    if (!m_renamingID) {
        return;
    }
    const QString id = *m_renamingID;
    // Id and title are copied first, because closeRenameField clears the members.
    const std::optional<QString> storedTitle = m_renamingTitle;
    const QString trimmed = m_renameBuffer.trimmed();
    closeRenameField(true);
    // With a stored title "Trip plan", a buffer of "  Trip plan " trims to the same text and
    // starts no task; a buffer of spaces trims to empty, and the title stays as it was.
    if (trimmed.isEmpty() || (storedTitle && *storedTitle == trimmed)) {
        return;
    }
    AppState* state = &m_state;
    startTask(state,
              [state, id, trimmed] { return state->conversationList()->renameConversation(id, trimmed); });
}

void SidebarNav::cancelRename() {
    if (m_renamingID) {
        closeRenameField(false);
    }
    // The buffer is emptied even when no field was open.
    m_renameBuffer.clear();
}

void SidebarNav::requestDelete(const ConversationSummary& conversation) {
    if (m_deleteBox) {
        // An earlier box is scheduled for deletion, so at most one confirmation stays live;
        // m_deleteBox is a QPointer and turns null once its box is deleted.
        m_deleteBox->deleteLater();
    }
    const QString name =
        conversation.title && !conversation.title->isEmpty() ? *conversation.title : tr("This chat");
    //: Delete confirmation title
    QMessageBox* box = DeleteConfirmation::make(tr("Delete chat?"), name, this);
    m_deleteBox = box;
    QPushButton* remove = DeleteConfirmation::deleteButton(box);
    const QString id = conversation.id;
    connect(box, &QMessageBox::buttonClicked, this, [this, remove, id](QAbstractButton* button) {
        // Any other button, such as Cancel, just lets the box close.
        if (button != remove) {
            return;
        }
        AppState* state = &m_state;
        startTask(state, [state, id] { return state->conversationList()->deleteConversation(id); });
        // Back to the chat; the window hands the keyboard to the composer as the box closes.
        if (m_state.selectedSection() == AppState::Section::Chat) {
            m_state.requestInputFocus();
        }
    });
    // open() shows the box window-modal and returns at once; the answer comes through
    // buttonClicked.
    box->open();
}

QString SidebarNav::chatLink(const QString& id) {
    // One escaped segment: a "/", "?" or "#" in the id must not end it.
    return QStringLiteral("quelm://chat/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

void SidebarNav::copyLink(const ConversationSummary& conversation) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(chatLink(conversation.id));
}

void SidebarNav::copyTitle(const QString& title) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(title);
}

QMenu* SidebarNav::makeRowMenu(const ConversationSummary& conversation, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("rowMenu"));
    // The actions capture a copy of the summary, so they act on the row as it was when the menu
    // opened, even after the model reloads.
    const ConversationSummary c = conversation;
    menu->addAction(tr("Rename"), this, [this, c] { beginRename(c); });
    menu->addAction(tr("Copy link"), this, [c] { copyLink(c); });
    menu->addAction(tr("Copy title"), this, [c] { copyTitle(displayTitle(c)); });
    menu->addSeparator();
    menu->addAction(tr("Delete"), this, [this, c] { requestDelete(c); });
    return menu;
}

void SidebarNav::showRowMenu(const ConversationSummary& conversation, const QPoint& globalPos,
                             bool fromKeyboard) {
    QMenu* menu = makeRowMenu(conversation, this);
    // Each popup deletes itself on close; popup() does not block.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
    if (fromKeyboard) {
        // value(0) gives null for an empty action list.
        menu->setActiveAction(menu->actions().value(0));
    }
}

bool SidebarNav::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses and shortcut overrides in the search field are handled here; everything
    // else passes on.
    if (watched != m_search ||
        (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)) {
        return QWidget::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys with a modifier pass through untouched; a keypad key counts as unmodified.
    if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier) {
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Escape clears a query before any window shortcut sees it.
        if (key->key() == Qt::Key_Escape && !m_search->text().isEmpty()) {
            // Accepting the override makes Qt deliver Escape to the field as a key press, which
            // the switch below handles.
            event->accept();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    switch (key->key()) {
    case Qt::Key_Escape:
        // The first Escape clears the query, the next one leaves the field.
        if (!m_search->text().isEmpty()) {
            m_search->clear();
        } else {
            leaveSearch();
        }
        return true;
    case Qt::Key_Down:
        // Down hands the keyboard to the history, as Tab would.
        m_list->setFocus(Qt::TabFocusReason);
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void SidebarNav::leaveSearch() {
    // The composer is asked first; if the search field still has the keyboard afterwards, because
    // the chat is not shown or nothing took it, the history gets it.
    if (m_state.selectedSection() == AppState::Section::Chat) {
        m_state.requestInputFocus();
    }
    if (m_search->hasFocus()) {
        m_list->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace quelm
