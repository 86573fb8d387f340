#include "shell/traywindow/MenuBarRoot.h"

#include "appstate/AppState.h"
#include "shell/BootstrapTask.h"
#include "shell/ContentView.h"
#include "shell/ScreenRegistry.h"
#include "ui/DiscardWidget.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace quelm {

MenuBarRoot::MenuBarRoot(AppState& state, const ScreenRegistry& screens, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_screens(screens)
    , m_bootstrap(new BootstrapTask(state, this)) {
    setObjectName(QStringLiteral("menuBarRoot"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Connected before the inner ContentView exists, so this runs first and replaces it
    // before it could build a signed-in page of its own.
    connect(m_state.session(), &SessionStatus::authStatusChanged, this, &MenuBarRoot::follow);
    follow();
}

QSize MenuBarRoot::minimumSizeHint() const {
    return QWidget::minimumSizeHint().expandedTo(QSize(380, 480));
}

void MenuBarRoot::follow() {
    const bool signedIn = m_state.session()->authStatus().isLoggedIn();
    if (m_built && signedIn == m_showsChat) {
        return;
    }
    m_built = true;
    m_showsChat = signedIn;
    if (m_current) {
        // The inner root view must not follow this change into a split view of its own.
        QObject::disconnect(&m_state, nullptr, m_current, nullptr);
    }
    discardWidget(m_current);
    if (signedIn) {
        m_current = m_screens.makeScreen(AppState::Section::Chat, m_state, this);
        if (!m_current) {
            // A program without a chat screen shows an empty window rather than none.
            m_current = new QWidget(this);
        }
    } else {
        m_current = new ContentView(m_state, m_screens, nullptr, this);
    }
    layout()->addWidget(m_current);
    if (isVisible()) {
        m_current->show();
    }
}

void MenuBarRoot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) {
        return;
    }
    m_bootstrap->start();
}

void MenuBarRoot::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        // The start-up task belongs to the view; a start-up it did not begin is untouched.
        m_bootstrap->cancel();
    }
}

} // namespace quelm
