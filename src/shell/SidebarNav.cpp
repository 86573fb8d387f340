/*
 * Builds the sidebar strip that holds one flat New chat button. Clicking the button starts a fresh
 * conversation on the shared AppState and switches to the chat section.
 */
#include "shell/SidebarNav.h"

#include "conversation/AppState.h"
#include "ui/Icons.h"
#include "ui/Style.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace quelm {

SidebarNav::SidebarNav(AppState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state) {
    setObjectName(QStringLiteral("sidebarNav"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 8);
    layout->setSpacing(0);

    m_newChat = new QPushButton(tr("New chat"), this);
    m_newChat->setObjectName(QStringLiteral("newChatButton"));
    m_newChat->setAccessibleName(tr("New chat"));
    m_newChat->setIcon(Icons::icon(QStringLiteral("square.and.pencil"), 14, Style::primary()));
    m_newChat->setFont(Style::font(13, QFont::Medium));
    m_newChat->setFlat(true);
    m_newChat->setCursor(Qt::PointingHandCursor);
    connect(m_newChat, &QPushButton::clicked, this, &SidebarNav::newChat);
    layout->addWidget(m_newChat);
    // The stretch takes the spare height, so the button stays at the top.
    layout->addStretch(1);
}

void SidebarNav::newChat() {
    // The conversation is created before the section changes, so the switch to chat finds it
    // already in place.
    m_state.newConversation();
    m_state.setSelectedSection(AppState::Section::Chat);
}

} // namespace quelm
