#include "workspace/profile/ProfileView.h"

#include "stores/workspace/ProfileStore.h"
#include "session/SessionActions.h"
#include "ui/AsyncContentView.h"
#include "ui/NavigationTitle.h"
#include "ui/ScreenLoad.h"
#include "workspace/profile/ProfileForm.h"

#include <QVBoxLayout>

namespace quelm {

ProfileView::ProfileView(ProfileStore* store, SessionActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_actions(actions) {
    setObjectName(QStringLiteral("profileView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeNavigationTitle(tr("Profile"), this));

    // Until the first state arrives the screen shows the spinner, never an empty form. The form
    // shows only with a profile held, and is built again only after a spinner or an error.
    m_content = new AsyncContentView(AsyncContentView::State::loading(), [this](QWidget* parent) {
        auto* form = new ProfileForm(parent);
        if (const std::optional<UserProfile> profile = m_store->profile()) {
            form->setProfile(*profile, m_switchingTo, m_switchError);
        }
        connect(form, &ProfileForm::switchRequested, this, &ProfileView::startSwitch);
        connect(form, &ProfileForm::signOutRequested, this, &ProfileView::signOut);
        return form;
    });
    layout->addWidget(m_content, 1);

    connect(store, &ProfileStore::profileChanged, this, &ProfileView::updateState);
    connect(store, &Store::isLoadingChanged, this, &ProfileView::updateState);
    connect(store, &Store::loadErrorChanged, this, &ProfileView::updateState);
    updateState();

    // Only the outcome of the switch this screen started is its to show.
    connect(&actions, &SessionActions::workspaceSwitchFinished, this,
            [this](const QString& workspaceId, const std::optional<QString>& failure) {
                if (m_switchingTo == workspaceId) {
                    m_switchError = failure;
                    setSwitchingTo(std::nullopt);
                }
            });

    new ScreenLoad(this, [store](CancelToken cancel) { return store->load(cancel); });
}

void ProfileView::updateState() {
    ProfileStore* store = m_store;
    const std::optional<UserProfile> profile = store->profile();
    AsyncContentView::State s;
    // Nothing held and nothing failed yet: the load is about to start.
    s.isLoading = !profile && (store->isLoading() || !store->loadError());
    s.error = profile ? std::nullopt : store->loadError();
    s.isEmpty = false;
    s.emptyText = tr("Nothing here yet");
    s.emptySymbol = QStringLiteral("tray");
    s.retry = [store] { return store->load(); };
    m_content->setState(std::move(s));
    auto* form = qobject_cast<ProfileForm*>(m_content->contentWidget());
    if (form && profile) {
        form->setProfile(*profile, m_switchingTo, m_switchError);
    }
}

void ProfileView::startSwitch(const QString& workspaceId) {
    if (m_switchingTo) {
        return;
    }
    m_switchError.reset();
    setSwitchingTo(workspaceId);
    m_actions.startSwitchWorkspace(workspaceId);
}

void ProfileView::signOut() {
    m_actions.startSignOut();
}

void ProfileView::setSwitchingTo(std::optional<QString> id) {
    m_switchingTo = std::move(id);
    updateState();
}

} // namespace quelm
