/*
 * Builds the console's start screen as a form list, rebuilt from the store's overview on every
 * overviewChanged. Its rows are headers, values and links. A link row carries one of three keys in
 * KeyRole, and choosing it makes open() push the users, workspaces or catalogue screen onto the
 * enclosing NavigationStack. The recent users and workspaces are capped at kShownRecent, with a
 * note saying how many were held back. isOffered decides from the profile alone whether the
 * console is reachable at all.
 */
#include "admin/AdminOverviewView.h"

#include "admin/AdminCatalogView.h"
#include "admin/AdminFormat.h"
#include "admin/AdminUsersView.h"
#include "admin/AdminWorkspacesView.h"
#include "stores/admin/AdminStore.h"
#include "ui/FormListModel.h"
#include "ui/FormatTimestamp.h"
#include "ui/NavigationStack.h"
#include "ui/RowListView.h"
#include "stores/workspace/ProfileStore.h"

#include <QLocale>

namespace quelm {

namespace {

// Keys of the three link rows, compared in open(). A chosen row whose key matches none of them
// opens nothing.
const QString kUsersLink = QStringLiteral("users");
const QString kWorkspacesLink = QStringLiteral("workspaces");
const QString kCatalogLink = QStringLiteral("catalog");
// The recent lists are a glance, not a directory (that is "All users"): a service that sends
// thousands shows the first ones and says so.
constexpr qsizetype kShownRecent = 100;

} // namespace

AdminOverviewView::AdminOverviewView(AdminStore* store, QWidget* parent)
    : AdminScreen(store, tr("Admin"), parent)
    , m_model(new FormListModel(this)) {
    setObjectName(QStringLiteral("adminOverview"));
    // Rows are filled before setUpContainer, so the model already holds the current overview (or
    // nothing) when the container is created.
    rebuildRows();
    setUpContainer([this](QWidget* parent) {
        auto* list = new RowListView(false, parent);
        list->setObjectName(QStringLiteral("adminOverviewList"));
        list->setModel(m_model);
        connect(list, &RowListView::rowChosen, this,
                [this](const QModelIndex& index) { open(index.data(ListRowDelegate::KeyRole).toString()); });
        return list;
    });
    // A new overview first refills the rows and then recomputes the container state.
    connect(store, &AdminStore::overviewChanged, this, [this] {
        rebuildRows();
        updateContainer();
    });
    connect(store, &Store::isLoadingChanged, this, &AdminScreen::updateContainer);
    connect(store, &Store::loadErrorChanged, this, &AdminScreen::updateContainer);
}

// An answer not yet known (no value) counts as not offered.
bool AdminOverviewView::isOffered(const ProfileStore& profile) {
    // Only the service's own answer counts: a workspace owner, or an identity flagged as an
    // administrator, would otherwise be led to a console that answers 403 to everything.
    return profile.isSuperAdmin().value_or(false);
}

AsyncContentView::State AdminOverviewView::containerState() const {
    const bool held = store()->overview().has_value();
    AsyncContentView::State s;
    s.isLoading = store()->isLoading() && !held;
    s.error = held ? std::nullopt : store()->loadError();
    // Never empty: once an overview is held, the totals and link rows are always there to show.
    s.isEmpty = false;
    s.emptyText = tr("Nothing here yet");
    s.emptySymbol = QStringLiteral("tray");
    AdminStore* admin = store();
    s.retry = [admin] { return admin->loadOverview(); };
    return s;
}

QCoro::Task<void> AdminOverviewView::load(CancelToken cancel) {
    return store()->loadOverview(std::move(cancel));
}

void AdminOverviewView::rebuildRows() {
    const auto& overview = store()->overview();
    if (!overview) {
        m_model->setRows({});
        return;
    }
    // The header with an empty title only separates the links from the figures above them.
    QList<FormRow> rows{
        FormRow::headerRow(tr("Totals")),
        FormRow::valueRow(tr("Users"), formatCount(overview->totals.users)),
        FormRow::valueRow(tr("Workspaces"), formatCount(overview->totals.workspaces)),
        FormRow::valueRow(tr("Memberships"), formatCount(overview->totals.memberships)),
        FormRow::valueRow(tr("With Quelm"), formatCount(overview->totals.workspacesWithQuelm)),
        FormRow::headerRow(tr("Last 7 days")),
        FormRow::valueRow(tr("New users"), formatGrowth(overview->trend.usersLast7d)),
        FormRow::valueRow(tr("New workspaces"), formatGrowth(overview->trend.workspacesLast7d)),
        FormRow::headerRow(QString()),
        FormRow::linkRow(tr("All users"), QStringLiteral("person.3"), kUsersLink),
        FormRow::linkRow(tr("All workspaces"), QStringLiteral("building.2"), kWorkspacesLink),
        FormRow::linkRow(tr("Bundle catalog"), QStringLiteral("shippingbox"), kCatalogLink),
        FormRow::headerRow(tr("Recent users")),
    };
    const auto firstOnes = [&rows](const auto& list, const auto& row) {
        // Worked example: with 250 recent users, shown is 100, so users 0 to 99 are appended
        // followed by "Showing the first 100 of 250". With 40 users, all 40 appear and no note is
        // added.
        const qsizetype shown = qMin(list.size(), kShownRecent);
        for (qsizetype i = 0; i < shown; ++i) {
            rows.append(row(list.at(i)));
        }
        if (shown < list.size()) {
            // The note's numbers follow the current locale's grouping, unlike the figures above,
            // which formatCount keeps as plain digits.
            const QLocale locale;
            rows.append(FormRow::valueRow(
                QString(),
                tr("Showing the first %1 of %2").arg(locale.toString(shown), locale.toString(list.size())),
                true));
        }
    };
    firstOnes(overview->recentUsers, [](const AdminRecentUser& user) {
        // A user without a display name is listed by e-mail address.
        return FormRow::valueRow(user.displayName.value_or(user.email), formatTimestamp(user.createdAt),
                                 true);
    });
    // Appended between the two runs of firstOnes, so each list sits under its own header.
    rows.append(FormRow::headerRow(tr("Recent workspaces")));
    firstOnes(overview->recentWorkspaces, [](const AdminRecentWorkspace& workspace) {
        return FormRow::valueRow(workspace.name, formatTimestamp(workspace.createdAt), true);
    });
    m_model->setRows(std::move(rows));
}

void AdminOverviewView::open(const QString& key) {
    // Without an enclosing NavigationStack, choosing a row does nothing.
    NavigationStack* stack = NavigationStack::of(this);
    if (!stack) {
        return;
    }
    // Any key other than the three links, such as that of a value row, opens nothing.
    if (key == kUsersLink) {
        stack->push(new AdminUsersView(store()));
    } else if (key == kWorkspacesLink) {
        stack->push(new AdminWorkspacesView(store()));
    } else if (key == kCatalogLink) {
        stack->push(new AdminCatalogView(store()));
    }
}

} // namespace quelm
