/*
 * Shows the skills or the subagents under a two-tab bar, using one LibraryModel that switches
 * between kinds. The delegate's toggle and delete signals, Space on the current row and the row's
 * delete button all end in toggle or remove, which start store actions for the model's current
 * kind. The async container's loading, error and empty states come from the store and the model.
 * They are refreshed when either list, the loading flag or the load error changes, and on a tab
 * switch.
 */
#include "agentsettings/quelmsettings/LibraryView.h"

#include "agentsettings/quelmsettings/LibraryDelegate.h"
#include "agentsettings/quelmsettings/LibraryModel.h"
#include "stores/agentsettings/QuelmSettingsStore.h"
#include "core/Tasks.h"
#include "ui/AsyncContentView.h"
#include "ui/RowButton.h"
#include "ui/ScreenLoad.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QTabBar>
#include <QVBoxLayout>

namespace quelm {

namespace {

// Picks the store call by kind; id is taken by value so that it stays alive across the co_await.
QCoro::Task<void> runToggle(QuelmSettingsStore* store, LibraryModel::Kind kind, QString id, bool enabled) {
    if (kind == LibraryModel::Kind::Skills) {
        co_await store->setSkillEnabled(id, enabled);
    } else {
        co_await store->setSubagentEnabled(id, enabled);
    }
}

// Same dispatch as runToggle, for deletion.
QCoro::Task<void> runRemove(QuelmSettingsStore* store, LibraryModel::Kind kind, QString id) {
    if (kind == LibraryModel::Kind::Skills) {
        co_await store->deleteSkill(id);
    } else {
        co_await store->deleteSubagent(id);
    }
}

} // namespace

LibraryView::LibraryView(QuelmSettingsStore* store, QWidget* parent)
    : QWidget(parent)
    , m_store(store) {
    setObjectName(QStringLiteral("libraryView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    auto* barLine = new QHBoxLayout(bar);
    barLine->setContentsMargins(16, 0, 16, 8);
    m_tabs = new QTabBar(bar);
    m_tabs->setObjectName(QStringLiteral("librarySubtabs"));
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    m_tabs->addTab(tr("Skills"));
    m_tabs->addTab(tr("Subagents"));
    barLine->addStretch(1);
    barLine->addWidget(m_tabs);
    barLine->addStretch(1);
    column->addWidget(bar);
    connect(m_tabs, &QTabBar::currentChanged, this,
            [this](int index) { setSubtab(index == 1 ? Subtab::subagents : Subtab::skills); });

    // Starts on skills, the bar's first tab.
    m_model = new LibraryModel(m_store, LibraryModel::Kind::Skills, this);
    m_delegate = new LibraryDelegate(this);
    connect(m_delegate, &LibraryDelegate::toggleRequested, this, &LibraryView::toggle);
    connect(m_delegate, &LibraryDelegate::deleteRequested, this, &LibraryView::remove);

    m_container = new AsyncContentView(
        AsyncContentView::State{true, std::nullopt, false, QString(), QString(), {}},
        [this](QWidget* parent) { return buildList(parent); }, this);
    column->addWidget(m_container, 1);
    for (auto signal : {&QuelmSettingsStore::skillsChanged, &QuelmSettingsStore::subagentsChanged}) {
        connect(m_store, signal, this, &LibraryView::updateContainer);
    }
    connect(m_store, &Store::isLoadingChanged, this, &LibraryView::updateContainer);
    connect(m_store, &Store::loadErrorChanged, this, &LibraryView::updateContainer);
    updateContainer();
    new ScreenLoad(this, [store = m_store](CancelToken cancel) { return store->loadLibrary(cancel); });
}

LibraryView::~LibraryView() = default;

void LibraryView::toggle(const QString& id, bool enabled) {
    // The actions run to their end even when the tab goes away; their results land in the store.
    const auto kind = m_model->kind();
    startTask(m_store, [store = m_store, kind, id, enabled] { return runToggle(store, kind, id, enabled); });
}

void LibraryView::remove(const QString& id) {
    const auto kind = m_model->kind();
    startTask(m_store, [store = m_store, kind, id] { return runRemove(store, kind, id); });
}

bool LibraryView::eventFilter(QObject* watched, QEvent* event) {
    QListView* shown = list();
    // Only key presses on the list currently shown are handled; list() is null when the container
    // shows something else.
    if (!shown || watched != shown || event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex current = shown->currentIndex();
    // Space with any modifier, or with no current row, gets the default handling.
    if (!current.isValid() || key->modifiers() != Qt::NoModifier || key->key() != Qt::Key_Space) {
        return QWidget::eventFilter(watched, event);
    }
    // A row whose request runs takes no second one, as with the mouse.
    if (!current.data(LibraryModel::BusyRole).toBool()) {
        toggle(current.data(LibraryModel::IdRole).toString(), !current.data(LibraryModel::EnabledRole).toBool());
    }
    // Space is consumed even for a busy row, so it never reaches the list's own key handling.
    return true;
}

void LibraryView::setSubtab(Subtab subtab) {
    // The guard also stops the currentChanged signal from the setCurrentIndex below from
    // re-entering this.
    if (subtab == m_subtab) {
        return;
    }
    m_subtab = subtab;
    // Keeps the bar in step when the change does not come from the bar itself.
    m_tabs->setCurrentIndex(subtab == Subtab::subagents ? 1 : 0);
    m_model->setKind(subtab == Subtab::subagents ? LibraryModel::Kind::Subagents
                                                 : LibraryModel::Kind::Skills);
    updateContainer();
}

QListView* LibraryView::list() const {
    // Null unless the container's content is a QListView.
    return qobject_cast<QListView*>(m_container->contentWidget());
}

void LibraryView::updateContainer() {
    const bool skillsHeld = m_store->skills().has_value();
    AsyncContentView::State s;
    // The skills decide for both sub-tabs: they are the first of the pair to arrive.
    s.isLoading = m_store->isLoading() && !skillsHeld;
    // An error is shown only when neither list is held; for example, if the skills failed but the
    // subagents arrived, no error is shown.
    s.error = skillsHeld || m_store->subagents() ? std::nullopt : m_store->loadError();
    // Judged on the current kind's rows, so one sub-tab can show "Nothing installed" while the
    // other lists items.
    s.isEmpty = m_model->rowCount() == 0;
    s.emptyText = tr("Nothing installed");
    s.emptySymbol = QStringLiteral("books.vertical");
    s.retry = [store = m_store] { return store->loadLibrary(CancelToken()); };
    m_container->setState(std::move(s));
}

QWidget* LibraryView::buildList(QWidget* parent) {
    auto* list = new QListView(parent);
    list->setObjectName(QStringLiteral("libraryList"));
    list->setFrameShape(QFrame::NoFrame);
    // There is no selection; the focus ring on the current row stands in for it.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Hover states reach the delegate this way, for the row fill and the red trash icon.
    list->setMouseTracking(true);
    // Valid because the delegate's sizeHint is the same for every row.
    list->setUniformItemSizes(true);
    list->setModel(m_model);
    list->setItemDelegate(m_delegate);
    // The keyboard moves along the rows; the current one shows a ring and Space flips its switch.
    // Deleting takes the row's own button, which Tab reaches from the row: no key of the row
    // deletes.
    list->setFocusPolicy(Qt::StrongFocus);
    list->installEventFilter(this);
    // Placed with the delegate's deleteRect, so it sits over the painted trash icon and shares its
    // "Delete" label.
    auto* erase = new RowButton(
        list, [](const QRect& row, const QModelIndex&) { return LibraryDelegate::deleteRect(row); },
        [](const QModelIndex&) { return LibraryDelegate::tr("Delete"); });
    erase->setObjectName(QStringLiteral("libraryDeleteButton"));
    connect(erase, &RowButton::rowPressed, this, [this, list](const QModelIndex& index) {
        // A busy row takes no delete, the same as a click in the delegate.
        if (index.data(LibraryModel::BusyRole).toBool()) {
            return;
        }
        // The button goes with its row: the keyboard stays on the rows, never on the next
        // row's delete button.
        list->setFocus(Qt::OtherFocusReason);
        remove(index.data(LibraryModel::IdRole).toString());
    });
    return list;
}

} // namespace quelm
