#include "shell/ContentView.h"

#include "core/Tasks.h"
#include "ui/DiscardWidget.h"
#include "shell/ErrorView.h"
#include "shell/LoadingView.h"
#include "shell/signin/LoginView.h"
#include "shell/mainwindow/MacShell.h"

#include <QVBoxLayout>

namespace quelm {

namespace {

ContentView::Page pageFor(const AuthStatus& status) {
    switch (status.kind) {
    case AuthStatus::Kind::Bootstrapping:
    case AuthStatus::Kind::Authenticating:
        return ContentView::Page::Loading;
    case AuthStatus::Kind::LoggedOut:
        return ContentView::Page::Login;
    case AuthStatus::Kind::Error:
        return ContentView::Page::Error;
    case AuthStatus::Kind::LoggedIn:
        return ContentView::Page::Shell;
    }
    return ContentView::Page::Loading;
}

} // namespace

ContentView::ContentView(AppState& state, const ScreenRegistry& screens, PersistedFlag* sidebarCollapsed,
                         QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_screens(screens)
    , m_sidebarCollapsed(sidebarCollapsed) {
    setObjectName(QStringLiteral("contentView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(m_state.session(), &SessionStatus::authStatusChanged, this, &ContentView::follow);
    follow();
}

QString ContentView::pageName(Page page) {
    switch (page) {
    case Page::Loading:
        return QStringLiteral("loading");
    case Page::Login:
        return QStringLiteral("login");
    case Page::Error:
        return QStringLiteral("error");
    case Page::Shell:
        return QStringLiteral("shell");
    }
    return {};
}

void ContentView::follow() {
    const AuthStatus status = m_state.session()->authStatus();
    const Page next = pageFor(status);
    if (m_built && next == m_page) {
        // Same case written again (every write notifies): keep the page and its view state.
        if (next == Page::Error) {
            static_cast<ErrorView*>(m_current.data())->setMessage(status.message);
        } else if (next == Page::Loading) {
            static_cast<LoadingView*>(m_current.data())
                ->setCancellable(status.kind == AuthStatus::Kind::Authenticating);
        }
        return;
    }
    showPage(next);
}

void ContentView::showPage(Page page) {
    // Nothing of the previous screen survives a change of case.
    discardWidget(m_current);
    m_page = page;
    m_built = true;
    QWidget* next = nullptr;
    switch (page) {
    case Page::Loading: {
        // Only a browser sign-in can be given up: the start-up sign-in needs nobody.
        auto* loading = new LoadingView(this);
        loading->setCancellable(m_state.session()->authStatus().kind == AuthStatus::Kind::Authenticating);
        connect(loading, &LoadingView::cancelRequested, this, [this] { m_state.session()->cancelSignIn(); });
        next = loading;
        break;
    }
    case Page::Login:
        next = new LoginView(*m_state.session(), this);
        break;
    case Page::Error: {
        auto* error = new ErrorView(m_state.session()->authStatus().message, this);
        connect(error, &ErrorView::tryAgain, this, &ContentView::tryAgain);
        next = error;
        break;
    }
    case Page::Shell:
        next = new MacShell(m_state, m_screens, m_sidebarCollapsed, this);
        break;
    }
    m_current = next;
    layout()->addWidget(next);
    if (isVisible()) {
        // At its final size from the start: the layout places it only on a later turn, and a
        // screen shown at a default size first lays its content out twice (a long transcript's
        // rows among it).
        next->setGeometry(contentsRect());
        next->show();
    }
    emit pageChanged(page);
}

void ContentView::tryAgain() {
    // Not tied to the error page, which the spinner replaces as soon as the sign-in starts.
    AppState* state = &m_state;
    startTask(state, [state] { return state->session()->retrySignIn(); });
}

} // namespace quelm
