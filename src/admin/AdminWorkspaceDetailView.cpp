/*
 * Shows one workspace's detail, which the store holds for only one slug at a time. detail()
 * returns the store's detail only when its slug is this screen's, so another workspace's detail
 * reads as absent. Both rebuildRows and containerState go through detail(). Each
 * workspaceDetailChanged refills the rows first and then updates the container.
 */
#include "admin/AdminWorkspaceDetailView.h"

#include "admin/AdminFormat.h"
#include "stores/admin/AdminStore.h"
#include "ui/FormListModel.h"
#include "ui/RowListView.h"

namespace quelm {

AdminWorkspaceDetailView::AdminWorkspaceDetailView(AdminStore* store, QString slug, QString name,
                                                   QWidget* parent)
    : AdminScreen(store, std::move(name), parent)
    , m_slug(std::move(slug))
    , m_model(new FormListModel(this)) {
    setObjectName(QStringLiteral("adminWorkspaceDetail"));
    rebuildRows();
    setUpContainer([this](QWidget* parent) {
        auto* list = new RowListView(false, parent);
        list->setObjectName(QStringLiteral("adminWorkspaceDetailList"));
        list->setModel(m_model);
        return list;
    });
    connect(store, &AdminStore::workspaceDetailChanged, this, [this] {
        rebuildRows();
        updateContainer();
    });
    // There is no isLoadingChanged connection here: the loading state comes from whether a
    // matching detail or an error is held, not from the store's loading flag.
    connect(store, &Store::loadErrorChanged, this, &AdminScreen::updateContainer);
}

const AdminWorkspaceDetail* AdminWorkspaceDetailView::detail() const {
    const auto& held = store()->workspaceDetail();
    if (!held || store()->workspaceDetailSlug() != m_slug) {
        return nullptr;
    }
    return &*held;
}

AsyncContentView::State AdminWorkspaceDetailView::containerState() const {
    const bool held = detail() != nullptr;
    AsyncContentView::State s;
    // The screen stays loading until this workspace's detail or an error arrives. For example, a
    // held detail for another slug, with no error, still shows the spinner.
    s.isLoading = !held && !store()->loadError();
    s.error = held ? std::nullopt : store()->loadError();
    s.isEmpty = false;
    s.emptyText = tr("Nothing here yet");
    s.emptySymbol = QStringLiteral("tray");
    AdminStore* admin = store();
    const QString slug = m_slug;
    s.retry = [admin, slug] { return admin->loadWorkspaceDetail(slug); };
    return s;
}

QCoro::Task<void> AdminWorkspaceDetailView::load(CancelToken cancel) {
    return store()->loadWorkspaceDetail(m_slug, std::move(cancel));
}

void AdminWorkspaceDetailView::rebuildRows() {
    const AdminWorkspaceDetail* d = detail();
    if (!d) {
        m_model->setRows({});
        return;
    }
    QList<FormRow> rows;
    // The usage section appears only when the service sent a summary. Cache savings and user
    // messages are added within it only when present.
    if (const auto& usage = d->usageSummary) {
        rows.append(FormRow::headerRow(tr("Token usage")));
        rows.append(FormRow::valueRow(tr("Input"), formatCount(usage->totalInput)));
        rows.append(FormRow::valueRow(tr("Output"), formatCount(usage->totalOutput)));
        rows.append(FormRow::valueRow(tr("Calls"), formatCount(usage->totalCalls)));
        rows.append(FormRow::valueRow(tr("Cost"), formatUsd(usage->totalCostUsd)));
        if (d->cacheSavingsUsd) {
            rows.append(FormRow::valueRow(tr("Cache savings"), formatUsd(*d->cacheSavingsUsd)));
        }
        if (d->userMessages) {
            rows.append(FormRow::valueRow(tr("User messages"), formatCount(*d->userMessages)));
        }
    }
    // The Members header always appears, even when there are no members.
    rows.append(FormRow::headerRow(tr("Members")));
    for (const AdminWorkspaceMemberRow& member : d->members) {
        rows.append(
            FormRow::valueRow(member.displayName.value_or(member.email), capitalizedRole(member.role), true));
    }
    m_model->setRows(std::move(rows));
}

} // namespace quelm
