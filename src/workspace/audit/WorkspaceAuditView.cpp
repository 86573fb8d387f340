/*
 * Shows one workspace's audit log from the store. The list sits inside an AsyncContentView, which
 * builds it through the factory only when content is shown. updateState turns the held audit, the
 * loading flag and the load error into that view's state. Each auditChanged refills the model
 * before the state is updated, and a ScreenLoad runs the loading that belongs to the screen.
 */
#include "workspace/audit/WorkspaceAuditView.h"

#include "ui/AsyncContentView.h"
#include "ui/NavigationTitle.h"
#include "ui/ScreenLoad.h"
#include "workspace/audit/AuditLogModel.h"
#include "workspace/audit/AuditRowDelegate.h"
#include "stores/workspace/WorkspaceStore.h"

#include <QListView>
#include <QVBoxLayout>

namespace quelm {

WorkspaceAuditView::WorkspaceAuditView(WorkspaceStore* store, QString slug, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_slug(std::move(slug)) {
    setObjectName(QStringLiteral("workspaceAuditView"));
    m_model = new AuditLogModel(this);
    auto* delegate = new AuditRowDelegate(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeNavigationTitle(tr("Audit log"), this));
    // Until the first state arrives the screen shows the spinner, never an empty form.
    m_content = new AsyncContentView(AsyncContentView::State::loading(), [this, delegate](QWidget* parent) {
        // m_list is a QPointer, so it becomes null if the content view destroys the list, and
        // listView() then returns null.
        m_list = new QListView(parent);
        m_list->setObjectName(QStringLiteral("auditList"));
        m_list->setModel(m_model);
        m_list->setItemDelegate(delegate);
        // Every row has the same height: the view lays out thousands without measuring each.
        m_list->setUniformItemSizes(true);
        m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_list->setSelectionMode(QAbstractItemView::NoSelection);
        m_list->setFrameShape(QFrame::NoFrame);
        return m_list.data();
    });
    layout->addWidget(m_content, 1);

    connect(store, &Store::isLoadingChanged, this, &WorkspaceAuditView::updateState);
    connect(store, &Store::loadErrorChanged, this, &WorkspaceAuditView::updateState);
    connect(store, &WorkspaceStore::auditChanged, this, [this] {
        // With no audit held yet, the model shows no rows.
        m_model->setEntries(m_store->audit(m_slug).value_or(QList<AuditRow>()));
        updateState();
    });
    m_model->setEntries(store->audit(m_slug).value_or(QList<AuditRow>()));
    updateState();

    const QString current = m_slug;
    // The slug is copied into the loader, so the load does not read this view's members.
    new ScreenLoad(this, [store, current](CancelToken cancel) { return store->loadAudit(current, cancel); });
}

QListView* WorkspaceAuditView::listView() const {
    return m_list;
}

void WorkspaceAuditView::updateState() {
    WorkspaceStore* store = m_store;
    const std::optional<QList<AuditRow>> audit = store->audit(m_slug);
    AsyncContentView::State s;
    // Nothing held and nothing failed yet: the load is about to start.
    s.isLoading = !audit && (store->isLoading() || !store->loadError());
    // Once an audit is held, a later load error is not shown in its place.
    s.error = audit ? std::nullopt : store->loadError();
    s.isEmpty = !audit || audit->isEmpty();
    s.emptyText = tr("No audit entries");
    s.emptySymbol = QStringLiteral("list.bullet.rectangle");
    const QString current = m_slug;
    // The retry captures the store and the slug by value, not this.
    s.retry = [store, current] { return store->loadAudit(current); };
    m_content->setState(std::move(s));
}

} // namespace quelm
