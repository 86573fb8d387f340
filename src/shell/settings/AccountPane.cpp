#include "shell/settings/AccountPane.h"

#include "session/SessionStatus.h"
#include "session/SignInActions.h"
#include "ui/FocusHandOff.h"
#include "ui/PlainText.h"
#include "ui/Style.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quelm {

AccountPane::AccountPane(const SessionStatus& status, SignInActions& actions, std::function<bool()> profileOffered,
                         std::function<void()> openProfile, QWidget* parent)
    : QWidget(parent)
    , m_status(status)
    , m_actions(actions)
    , m_profileOffered(std::move(profileOffered))
    , m_showProfile(std::move(openProfile)) {
    setObjectName(QStringLiteral("accountPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    m_account = new QGroupBox(this);
    QGroupBox* signedIn = m_account;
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

    connect(&m_status, &SessionStatus::authStatusChanged, this, [this] { follow(); });
    follow();
}

QString AccountPane::identityText() const {
    const SessionStatus::AuthStatus& status = m_status.authStatus();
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
    const bool signedIn = m_status.authStatus().isLoggedIn();
    m_identity->setText(identityText());
    // Nobody to sign out: the section says so instead of "Signed in", and the button stays
    // where it is, unable to act. A browser sign-in still waiting can be given up from here.
    m_account->setTitle(signedIn ? tr("Signed in") : tr("Account"));
    const bool canSignOut = signedIn || m_status.authStatus().kind == AuthStatus::Kind::Authenticating;
    // The way to the profile exists only where the profile screen is offered.
    const bool profileShown = signedIn && m_profileOffered && m_profileOffered();
    // The keyboard leaves a button that turns disabled or hides for the one left, else for the
    // window itself (as when it opens): Qt would leave it on the hidden button, where Tab
    // cannot move on.
    QList<QWidget*> going;
    if (!canSignOut) {
        going.append(m_signOut);
    }
    if (!profileShown) {
        going.append(m_workspace);
    }
    if (!FocusHandOff::handOff(going, this)) {
        const QWidget* focused = window()->focusWidget();
        for (QWidget* control : going) {
            if (focused && (focused == control || control->isAncestorOf(focused))) {
                window()->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    m_signOut->setEnabled(canSignOut);
    m_workspace->setHidden(!profileShown);
}

void AccountPane::signOut() {
    m_actions.startSignOut();
}

void AccountPane::openProfile() {
    if (m_showProfile) {
        m_showProfile();
    }
}

} // namespace quelm
