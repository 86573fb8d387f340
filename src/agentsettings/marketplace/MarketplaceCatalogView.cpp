/*
 * Shows the marketplace catalogue as a list: a MarketplaceModel over the store, drawn as cards by
 * a MarketplaceItemDelegate, inside an AsyncContentView that builds the list lazily. Install and
 * uninstall requests come from two routes. The delegate emits them on a mouse click, and a
 * RowButton emits them on a keyboard press by firing the same delegate signals. Both routes start
 * a detached task on the store. While the store reports any busy bundle, a timer turns the
 * delegate's spinner angle and repaints the list.
 */
#include "agentsettings/marketplace/MarketplaceCatalogView.h"

#include "agentsettings/ScreenText.h"
#include "agentsettings/marketplace/MarketplaceItemDelegate.h"
#include "agentsettings/marketplace/MarketplaceModel.h"
#include "stores/agentsettings/MarketplaceStore.h"
#include "core/Tasks.h"
#include "ui/NavigationTitle.h"
#include "ui/AsyncContentView.h"
#include "ui/ScreenLoad.h"
#include "ui/DiscardWidget.h"
#include "ui/RowButton.h"
#include "ui/Style.h"
#include "ui/SymbolLabel.h"

#include <QListView>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace quelm {

namespace {

// Skips the request when a catalogue is already held, so only the first visit fetches it.
QCoro::Task<void> loadCatalogWhenAbsent(MarketplaceStore* store, CancelToken cancel) {
    if (!store->items()) {
        co_await store->load(cancel);
    }
}

// The coroutine takes the id by value, so its frame keeps its own copy after the caller's string
// is gone.
QCoro::Task<void> bundleAction(MarketplaceStore* store, QString id, bool install) {
    if (install) {
        co_await store->install(id);
    } else {
        co_await store->uninstall(id);
    }
}

} // namespace

MarketplaceCatalogView::MarketplaceCatalogView(MarketplaceStore* store, QWidget* parent)
    : QWidget(parent)
    , m_store(store) {
    setObjectName(QStringLiteral("marketplaceView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeNavigationTitle(tr("Marketplace"), this));
    // The model and the delegate belong to this screen, not to the content, so they outlive any
    // rebuild of the list.
    m_model = new MarketplaceModel(m_store, this);
    m_delegate = new MarketplaceItemDelegate(this);
    // Acts at once, without confirmation; the task runs to its end even if the screen goes.
    connect(m_delegate, &MarketplaceItemDelegate::installRequested, this, [store = m_store](const QString& id) {
        startTask(store, [store, id] { return bundleAction(store, id, true); });
    });
    connect(m_delegate, &MarketplaceItemDelegate::uninstallRequested, this, [store = m_store](const QString& id) {
        startTask(store, [store, id] { return bundleAction(store, id, false); });
    });
    // At 30 degrees every 60 ms, the spinner makes one full turn in 12 ticks, which is 720 ms.
    m_spin = new QTimer(this);
    m_spin->setInterval(60);
    connect(m_spin, &QTimer::timeout, this, [this] {
        // The angle wraps within 0 to 359; for example, 330 plus 30 becomes 0.
        m_angle = (m_angle + 30) % 360;
        m_delegate->setSpinnerAngle(m_angle);
        // Repainting the whole viewport redraws every busy card with the new angle. Before the
        // list is built, there is nothing to repaint.
        if (m_list) {
            m_list->viewport()->update();
        }
    });

    m_container = new AsyncContentView(
        AsyncContentView::State{true, std::nullopt, false, QString(), QString(), {}},
        [this](QWidget* parent) { return buildContent(parent); }, this);
    column->addWidget(m_container);
    connect(m_store, &MarketplaceStore::itemsChanged, this, &MarketplaceCatalogView::updateContainer);
    connect(m_store, &Store::isLoadingChanged, this, &MarketplaceCatalogView::updateContainer);
    connect(m_store, &Store::loadErrorChanged, this, &MarketplaceCatalogView::updateContainer);
    connect(m_store, &ActionStore::actionErrorChanged, this, &MarketplaceCatalogView::updateErrorRow);
    connect(m_store, &MarketplaceStore::busyChanged, this, &MarketplaceCatalogView::updateSpinner);
    updateContainer();
    // Uses the only-when-absent loader, so returning to the screen keeps the catalogue already
    // held.
    new ScreenLoad(this, [store = m_store](CancelToken cancel) { return loadCatalogWhenAbsent(store, cancel); });
}

MarketplaceCatalogView::~MarketplaceCatalogView() = default;

QListView* MarketplaceCatalogView::list() const {
    // Checks the container's content as well as the pointer, so a list that is no longer shown is
    // never returned.
    return m_container->contentWidget() ? m_list : nullptr;
}

void MarketplaceCatalogView::updateContainer() {
    const auto items = m_store->items();
    AsyncContentView::State s;
    // Without a catalogue or a failure the screen's load is running or about to: it starts on
    // the next turn, and an empty catalogue shown meanwhile would be false.
    s.isLoading = !items && (m_store->isLoading() || !m_store->loadError());
    s.error = items ? std::nullopt : m_store->loadError();
    // A catalogue that arrives as an empty list shows the "No bundles available" text.
    s.isEmpty = !items || items->isEmpty();
    s.emptyText = tr("No bundles available");
    s.emptySymbol = QStringLiteral("bag");
    // Retry calls load directly, so it always fetches, unlike the first-visit loader.
    s.retry = [store = m_store] { return store->load(CancelToken()); };
    m_container->setState(std::move(s));
}

QWidget* MarketplaceCatalogView::buildContent(QWidget* parent) {
    auto* content = new QWidget(parent);
    m_contentColumn = new QVBoxLayout(content);
    m_contentColumn->setContentsMargins(12, 8, 12, 0);
    m_contentColumn->setSpacing(4);
    m_list = new QListView(content);
    m_list->setObjectName(QStringLiteral("marketplaceList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Relayouts on resize, because sizeHint makes each card as wide as the viewport.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setUniformItemSizes(true);
    // Rows of one height still get a position each: a catalogue of a hundred thousand bundles
    // is laid out a batch of rows per turn, the first batch at once, so the window keeps
    // answering while the list fills.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(1000);
    // The viewport paints no background of its own; only the cards draw.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    // The keyboard moves along the cards; Install and Uninstall act from their own button only,
    // which Tab reaches from the card.
    m_list->setFocusPolicy(Qt::StrongFocus);
    // The keyboard button uses the delegate's own rectangle and text, so it matches the painted
    // button for each row's installed state.
    auto* button = new RowButton(
        m_list,
        [](const QRect& row, const QModelIndex& index) {
            return MarketplaceItemDelegate::buttonRect(row, index.data(MarketplaceModel::InstalledRole).toBool());
        },
        [](const QModelIndex& index) {
            return MarketplaceItemDelegate::buttonText(index.data(MarketplaceModel::InstalledRole).toBool());
        });
    button->setObjectName(QStringLiteral("marketplaceButton"));
    // Emits the delegate's signals, so keyboard presses go through the same install and uninstall
    // connections as clicks.
    connect(button, &RowButton::rowPressed, this, [this](const QModelIndex& index) {
        // A bundle whose request runs offers no button, as with the mouse.
        if (index.data(MarketplaceModel::BusyRole).toBool()) {
            return;
        }
        const QString id = index.data(MarketplaceModel::IdRole).toString();
        if (index.data(MarketplaceModel::InstalledRole).toBool()) {
            emit m_delegate->uninstallRequested(id);
        } else {
            emit m_delegate->installRequested(id);
        }
    });
    m_contentColumn->addWidget(m_list, 1);
    // Content built while an action error or a request is already present shows it at once.
    updateErrorRow();
    updateSpinner();
    return content;
}

void MarketplaceCatalogView::updateErrorRow() {
    // Before the content exists there is no column to add to; buildContent calls this again.
    if (!m_contentColumn) {
        return;
    }
    // The old row is always removed first, so at most one error row exists, and a new one is
    // inserted above the list.
    discardWidget(m_errorRow);
    m_errorRow = nullptr;
    if (const auto error = m_store->actionError()) {
        auto* row = new SymbolLabel(QStringLiteral("exclamationmark.triangle"), *error, Style::red(),
                                    screentext::callout(), m_contentColumn->parentWidget());
        row->setObjectName(QStringLiteral("actionErrorRow"));
        row->setContentsMargins(8, 6, 8, 6);
        m_contentColumn->insertWidget(0, row);
        m_errorRow = row;
    }
}

void MarketplaceCatalogView::updateSpinner() {
    // The timer starts only when it is not active, because starting an active QTimer would restart
    // its interval and stall the spinner.
    if (m_store->busy().isEmpty()) {
        m_spin->stop();
    } else if (!m_spin->isActive()) {
        m_spin->start();
    }
}

} // namespace quelm
