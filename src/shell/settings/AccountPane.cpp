#include "shell/settings/AccountPane.h"

#include "appstate/AppState.h"
#include "core/Tasks.h"
#include "shell/ScreenRegistry.h"
#include "ui/PlainText.h"
#include "ui/Style.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quelm {

AccountPane::AccountPane(AppState& state, const ScreenRegistry& screens, std::function<void()> activate,
                         QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_screens(screens)
    , m_activate(std::move(activate)) {
    setObjectName(QStringLiteral("accountPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* signedIn = new QGroupBox(tr("Signed in"), this);
    signedIn->setObjectName(QStringLiteral("signedInSection"));
    auto* signedInLayout = new QVBoxLayout(signedIn);
    m_identity = new QLabel(signedIn);
    m_identity->setObjectName(QStringLiteral("identityText"));
    m_identity->setTextFormat(Qt::PlainText);
    m_identity->setFont(Style::font(13));
    m_identity->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Style::setTextColor(m_identity, Style::secondary());
    signedInLayout->addWidget(m_identity);
    m_signOut = new QPushButton(tr("Sign out"), signedIn);
    m_signOut->setObjectName(QStringLiteral("signOutButton"));
    Style::setTextColor(m_signOut, Style::red());
    connect(m_signOut, &QPushButton::clicked, this, &AccountPane::signOut);
    signedInLayout->addWidget(m_signOut, 0, Qt::AlignLeft);
    layout->addWidget(signedIn);

    m_workspace = new QGroupBox(tr("Workspace"), this);
    m_workspace->setObjectName(QStringLiteral("workspaceSection"));
    auto* workspaceLayout = new QVBoxLayout(m_workspace);
    // A button reads "&" as the mark of its mnemonic: the title's own "&" is doubled to show.
    m_openProfile = new QPushButton(PlainText::mnemonicFree(tr("Open Profile & Workspaces…")), m_workspace);
    m_openProfile->setObjectName(QStringLiteral("openProfileButton"));
    connect(m_openProfile, &QPushButton::clicked, this, &AccountPane::openProfile);
    workspaceLayout->addWidget(m_openProfile, 0, Qt::AlignLeft);
    layout->addWidget(m_workspace);
    layout->addStretch(1);

    connect(&m_state, &AppState::authStatusChanged, this, &AccountPane::follow);
    follow();
}

QString AccountPane::identityText() const {
    const AppState::AuthStatus status = m_state.authStatus();
    if (!status.isLoggedIn() || !status.me) {
        return tr("Not signed in");
    }
    const Me& me = *status.me;
    if (me.user.email) {
        return *me.user.email;
    }
    if (me.user.name) {
        return *me.user.name;
    }
    return me.userId;
}

bool AccountPane::showsWorkspaceSection() const {
    return !m_workspace->isHidden();
}

void AccountPane::follow() {
    m_identity->setText(identityText());
    // The way to the profile exists only where the profile screen is offered.
    m_workspace->setHidden(!m_state.authStatus().isLoggedIn() ||
                           !m_screens.isOffered(AppState::Section::Profile, m_state));
}

void AccountPane::signOut() {
    AppState* state = &m_state;
    startTask(state, [state] { return state->signOut(); });
}

void AccountPane::openProfile() {
    m_state.setSelectedSection(AppState::Section::Profile);
    if (m_activate) {
        m_activate();
    }
}

} // namespace quelm
