#include "workspace/home/WorkspaceHomeView.h"

#include "ui/AsyncContentView.h"
#include "ui/NavigationStack.h"
#include "ui/NavigationTitle.h"
#include "ui/ScreenLoad.h"
#include "workspace/audit/WorkspaceAuditView.h"
#include "workspace/manage/WorkspaceManageView.h"
#include "workspace/members/WorkspaceMembersView.h"
#include "stores/workspace/ProfileStore.h"
#include "session/SessionActions.h"
#include "stores/workspace/WorkspaceStore.h"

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

    // Until the first state arrives the screen shows the spinner, never an empty form. The form
    // shows only with a detail held, and is built again only after a spinner or an error.
    m_content = new AsyncContentView(AsyncContentView::State::loading(), [this](QWidget* parent) {
        auto* form = new WorkspaceHomeForm(parent);
        if (const std::optional<WorkspaceDetail> d = detail()) {
            form->setDetail(*d);
        }
        connect(form, &WorkspaceHomeForm::linkChosen, this, &WorkspaceHomeView::open);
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
    auto* form = qobject_cast<WorkspaceHomeForm*>(m_content->contentWidget());
    if (const std::optional<WorkspaceDetail> d = detail(); form && d) {
        form->setDetail(*d);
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

std::optional<WorkspaceDetail> WorkspaceHomeView::detail() const {
    const std::optional<QString> slug = currentSlug();
    return slug ? m_store->detail(*slug) : std::nullopt;
}

void WorkspaceHomeView::open(WorkspaceHomeForm::Link link) {
    // Where a link leads is read when it is chosen: the workspace as the screen shows it now.
    const std::optional<WorkspaceDetail> d = detail();
    NavigationStack* stack = NavigationStack::of(this);
    if (!d || !stack) {
        return;
    }
    const QString slug = d->workspace.slug;
    switch (link) {
    case WorkspaceHomeForm::Link::Members:
        stack->push(new WorkspaceMembersView(m_store, slug));
        break;
    case WorkspaceHomeForm::Link::Audit:
        stack->push(new WorkspaceAuditView(m_store, slug));
        break;
    case WorkspaceHomeForm::Link::Manage:
        stack->push(new WorkspaceManageView(m_store, m_actions, slug, d->workspace.name));
        break;
    }
}

} // namespace quelm
