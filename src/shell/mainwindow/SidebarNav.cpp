#include "shell/mainwindow/SidebarNav.h"

#include "appstate/AppState.h"
#include "shell/mainwindow/SidebarHeaderButton.h"

#include <QVBoxLayout>

namespace quelm {

SidebarNav::SidebarNav(AppState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state) {
    setObjectName(QStringLiteral("sidebarNav"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 8);
    layout->setSpacing(0);

    m_newChat = new SidebarHeaderButton(QStringLiteral("square.and.pencil"), tr("New chat"), this);
    m_newChat->setObjectName(QStringLiteral("newChatButton"));
    m_newChat->setAccessibleName(tr("New chat"));
    connect(m_newChat, &QAbstractButton::clicked, this, &SidebarNav::newChat);
    layout->addWidget(m_newChat);
    layout->addStretch(1);
}

void SidebarNav::newChat() {
    m_state.newConversation();
    m_state.setSelectedSection(AppState::Section::Chat);
}

} // namespace quelm
