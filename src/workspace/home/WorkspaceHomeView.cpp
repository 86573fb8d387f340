#include "workspace/home/WorkspaceHomeView.h"

#include "ui/AsyncContentView.h"
#include "ui/FormSection.h"
#include "ui/GroupedForm.h"
#include "ui/LinkRow.h"
#include "ui/NavigationStack.h"
#include "ui/NavigationTitle.h"
#include "ui/ScreenLoad.h"
#include "workspace/WorkspaceRoles.h"
#include "workspace/audit/WorkspaceAuditView.h"
#include "workspace/manage/WorkspaceManageView.h"
#include "workspace/members/WorkspaceMembersView.h"
#include "stores/workspace/ProfileStore.h"
#include "stores/workspace/SessionActions.h"
#include "stores/workspace/WorkspaceStore.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace quelm {

namespace {

std::optional<QString> slugOf(const ProfileStore& profile) {
    const std::optional<UserProfile> p = profile.profile();
    if (!p || !p->currentWorkspace) {
        return std::nullopt;
    }
    return p->currentWorkspace->slug;
}

// The profile first when none is held (or always, for a refresh that has to find out whether
// there is a current workspace now), then the workspace. Runs on after the screen has gone, so
// it holds the stores guarded from one step to the next.
QCoro::Task<void> loadCurrentWorkspace(QPointer<ProfileStore> profile, QPointer<WorkspaceStore> store,
                                       CancelToken cancel, bool reloadProfile = false) {
    if (!profile) {
        co_return;
    }
    if (reloadProfile || !profile->profile()) {
        co_await profile->load(cancel);
    }
    if (!profile || !store || cancel.isCancelled()) {
        co_return;
    }
    const std::optional<QString> slug = slugOf(*profile);
    if (!slug) {
        co_return;
    }
    co_await store->load(*slug, cancel);
}

} // namespace

WorkspaceHomeView::WorkspaceHomeView(ProfileStore* profile, WorkspaceStore* store, SessionActions& actions,
                                     QWidget* parent)
    : QWidget(parent)
    , m_profile(profile)
    , m_store(store)
    , m_actions(actions) {
    setObjectName(QStringLiteral("workspaceHomeView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeNavigationTitle(tr("Workspace"), this));

    // Until the first state arrives the screen shows the spinner, never an empty form.
    m_content = new AsyncContentView(AsyncContentView::State::loading(), [this](QWidget* parent) {
        auto* form = new GroupedForm(parent);
        fill(form);
        return form;
    });
    layout->addWidget(m_content, 1);

    for (auto signal : {&Store::isLoadingChanged, &Store::loadErrorChanged}) {
        connect(profile, signal, this, &WorkspaceHomeView::updateState);
        connect(store, signal, this, &WorkspaceHomeView::updateState);
    }
    connect(profile, &ProfileStore::profileChanged, this, &WorkspaceHomeView::updateState);
    connect(store, &WorkspaceStore::detailChanged, this, &WorkspaceHomeView::updateState);

    m_load = new ScreenLoad(this, [profile = QPointer<ProfileStore>(profile), store = QPointer<WorkspaceStore>(store)](
                                      CancelToken cancel) { return loadCurrentWorkspace(profile, store, cancel); });
    updateState();
}

std::optional<QString> WorkspaceHomeView::currentSlug() const {
    return slugOf(*m_profile);
}

void WorkspaceHomeView::updateState() {
    ProfileStore* profile = m_profile;
    WorkspaceStore* store = m_store;
    const std::optional<QString> slug = currentSlug();
    AsyncContentView::State s;
    if (!slug) {
        // Without a current workspace there is nothing to load: say why instead of spinning.
        const bool held = profile->profile().has_value();
        s.isLoading = !held && (profile->isLoading() || !profile->loadError());
        s.error = held ? std::nullopt : profile->loadError();
        s.isEmpty = held;
        s.emptyText = tr("No current workspace");
        s.emptySymbol = QStringLiteral("person.2");
        // The profile held says there is none: only a fresh one can say otherwise.
        s.retry = [profile = QPointer<ProfileStore>(profile), store = QPointer<WorkspaceStore>(store)] {
            return loadCurrentWorkspace(profile, store, CancelToken(), true);
        };
    } else {
        const bool held = store->detail(*slug).has_value();
        s.isLoading = !held && (store->isLoading() || !store->loadError());
        s.error = held ? std::nullopt : store->loadError();
        s.isEmpty = false;
        const QString current = *slug;
        s.retry = [store, current] { return store->load(current); };
    }
    m_content->setState(std::move(s));
    if (auto* form = qobject_cast<GroupedForm*>(m_content->contentWidget())) {
        fill(form);
    }
    // A switch while the screen is shown brings another workspace: load it.
    if (slug && m_loadedSlug && *slug != *m_loadedSlug && !store->detail(*slug)) {
        m_loadedSlug = slug;
        m_load->restart();
    }
    if (slug) {
        m_loadedSlug = slug;
    }
}

void WorkspaceHomeView::fill(GroupedForm* form) {
    form->clear();
    const std::optional<QString> slug = currentSlug();
    const std::optional<WorkspaceDetail> detail =
        slug ? m_store->detail(*slug) : std::optional<WorkspaceDetail>();
    if (!detail) {
        return;
    }
    FormSection* overview = form->addSection(tr("Overview"));
    overview->setObjectName(QStringLiteral("overviewSection"));
    overview->addLabeledRow(tr("Name"), detail->workspace.name);
    overview->addLabeledRow(tr("Slug"), detail->workspace.slug);
    overview->addLabeledRow(tr("Members"), QString::number(detail->memberCount));
    overview->addLabeledRow(tr("Your role"), WorkspaceRoles::capitalized(detail->membership.role));
    if (detail->workspace.quelmEmail) {
        overview->addLabeledRow(tr("Quelm email"), *detail->workspace.quelmEmail);
    }

    FormSection* links = form->addSection();
    links->setObjectName(QStringLiteral("linksSection"));
    WorkspaceStore* store = m_store;
    SessionActions* actions = &m_actions;
    const QString current = *slug;
    const QString role = detail->membership.role;
    const QString name = detail->workspace.name;
    auto link = [this, links](const QString& title, const QString& symbol, const QString& objectName,
                              std::function<QWidget*()> destination) {
        auto* row = new LinkRow(symbol, title);
        row->setObjectName(objectName);
        connect(row, &QAbstractButton::clicked, this, [this, destination] {
            if (NavigationStack* stack = NavigationStack::of(this)) {
                stack->push(destination());
            }
        });
        links->addRow(row);
    };
    link(tr("Members & invites"), QStringLiteral("person.2"), QStringLiteral("membersLink"),
         [store, current] { return new WorkspaceMembersView(store, current); });
    if (role == QLatin1String("owner") || role == QLatin1String("admin")) {
        link(tr("Audit log"), QStringLiteral("list.bullet.rectangle"), QStringLiteral("auditLink"),
             [store, current] { return new WorkspaceAuditView(store, current); });
    }
    if (role == QLatin1String("owner")) {
        link(tr("Manage workspace"), QStringLiteral("gearshape"), QStringLiteral("manageLink"),
             [store, actions, current, name] { return new WorkspaceManageView(store, *actions, current, name); });
    }
}

} // namespace quelm
