/*
 * Shows the tool catalogue in a list inside an AsyncContentView, which shows loading, error or
 * empty states in place of the list until there are tools. The model and the container both follow
 * the store's signals. updateContainer turns the store's catalogue, loading flag and error into
 * the container's state, and ScreenLoad is given the load call.
 */
#include "agentsettings/quelmsettings/ToolsView.h"

#include "agentsettings/quelmsettings/ToolsDelegate.h"
#include "agentsettings/quelmsettings/ToolsModel.h"
#include "stores/agentsettings/QuelmSettingsStore.h"
#include "ui/AsyncContentView.h"
#include "ui/ScreenLoad.h"

#include <QListView>
#include <QVBoxLayout>

namespace quelm {

ToolsView::ToolsView(QuelmSettingsStore* store, QWidget* parent)
    : QWidget(parent)
    , m_store(store) {
    setObjectName(QStringLiteral("toolsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Made before the connections below, so on toolsChanged the model rebuilds its rows before
    // updateContainer runs; Qt calls slots in the order they were connected.
    m_model = new ToolsModel(m_store, this);
    m_delegate = new ToolsDelegate(this);
    m_container = new AsyncContentView(
        AsyncContentView::State{true, std::nullopt, false, QString(), QString(), {}},
        [this](QWidget* parent) {
            auto* list = new QListView(parent);
            list->setObjectName(QStringLiteral("toolsList"));
            list->setFrameShape(QFrame::NoFrame);
            list->setSelectionMode(QAbstractItemView::NoSelection);
            list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Rows wrap their descriptions: a new width lays them out anew.
            list->setResizeMode(QListView::Adjust);
            // Rows of their own heights are measured one by one: a long catalogue is laid out a
            // batch per event, so that the window answers meanwhile.
            list->setLayoutMode(QListView::Batched);
            list->setModel(m_model);
            list->setItemDelegate(m_delegate);
            return list;
        },
        this);
    column->addWidget(m_container);
    connect(m_store, &QuelmSettingsStore::toolsChanged, this, &ToolsView::updateContainer);
    connect(m_store, &Store::isLoadingChanged, this, &ToolsView::updateContainer);
    connect(m_store, &Store::loadErrorChanged, this, &ToolsView::updateContainer);
    updateContainer();
    new ScreenLoad(this, [store = m_store](CancelToken cancel) { return store->loadTools(cancel); });
}

ToolsView::~ToolsView() = default;

QListView* ToolsView::list() const {
    // qobject_cast gives null when the container has no content widget or it is not a QListView.
    return qobject_cast<QListView*>(m_container->contentWidget());
}

void ToolsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (QListView* view = list()) {
        // Lays the rows out again so their wrapped descriptions take the new width.
        view->doItemsLayout();
    }
}

void ToolsView::updateContainer() {
    const auto catalog = m_store->tools();
    AsyncContentView::State s;
    // Loading shows only while there is no catalogue yet, so a reload over a loaded one keeps the
    // list.
    s.isLoading = m_store->isLoading() && !catalog;
    s.error = catalog ? std::nullopt : m_store->loadError();
    s.isEmpty = !catalog || catalog->groups.isEmpty();
    s.emptyText = tr("No tools available");
    s.emptySymbol = QStringLiteral("wrench.and.screwdriver");
    // Retries with a default CancelToken rather than the screen load's token.
    s.retry = [store = m_store] { return store->loadTools(CancelToken()); };
    m_container->setState(std::move(s));
}

} // namespace quelm
