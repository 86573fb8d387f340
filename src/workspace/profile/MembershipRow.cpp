/*
 * Builds one workspace row and keeps it current: two plain-text labels and a "Switch" button that
 * emits the row's fixed workspace id. setMembership rewrites the texts and the button's state on
 * every call, but rebuilds the trailing mark or spinner only when the trailing kind changes,
 * discarding the old one first.
 */
#include "workspace/profile/MembershipRow.h"

#include "stores/workspace/UserProfile.h"
#include "ui/DiscardWidget.h"
#include "ui/Icons.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "workspace/WorkspaceRoles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quelm {

MembershipRow::MembershipRow(const QString& workspaceId, QWidget* parent)
    : QWidget(parent)
    , m_workspaceId(workspaceId) {
    setObjectName(QStringLiteral("membership:") + workspaceId);
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = new QLabel(this);
    m_name->setTextFormat(Qt::PlainText);
    texts->addWidget(m_name);
    m_caption = new QLabel(this);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setFont(Style::font(10));
    Style::setTextColor(m_caption, Style::secondary());
    texts->addWidget(m_caption);
    box->addLayout(texts, 1);
    m_switch = new QPushButton(tr("Switch"), this);
    m_switch->setObjectName(QStringLiteral("switchButton"));
    // The id is the one given at construction, so a reused row always asks for the same workspace.
    connect(m_switch, &QPushButton::clicked, this, [this] { emit switchRequested(m_workspaceId); });
    box->addWidget(m_switch);
}

void MembershipRow::setMembership(const ProfileMembership& membership, Trailing trailing, bool switchEnabled) {
    m_name->setText(membership.workspaceName);
    m_caption->setText(membership.workspaceSlug + QStringLiteral(" · ") +
                       WorkspaceRoles::capitalized(membership.role));
    m_switch->setEnabled(switchEnabled);
    m_switch->setVisible(trailing == Trailing::Switch);
    // Nothing to rebuild: for example, Current to Current with its mark already made. Switch needs
    // no indicator, which also covers the first call, since m_trailing starts as Switch.
    if (trailing == m_trailing && (trailing == Trailing::Switch || m_indicator)) {
        return;
    }
    m_trailing = trailing;
    // The button stays (and keeps its place in the Tab order); the mark and the spinner are
    // drawn only, and made for the state that shows them.
    discardWidget(m_indicator);
    if (trailing == Trailing::Current) {
        auto* check = new QLabel(this);
        check->setPixmap(Icons::pixmap(QStringLiteral("checkmark"), 14, Style::accentColor()));
        check->setObjectName(QStringLiteral("currentMark"));
        m_indicator = check;
    } else if (trailing == Trailing::Switching) {
        auto* spinner = new Spinner(12, this);
        spinner->setObjectName(QStringLiteral("switchSpinner"));
        m_indicator = spinner;
    }
    if (m_indicator) {
        // The layout is the QHBoxLayout built in the constructor; the indicator goes after the
        // hidden button, at the row's end.
        static_cast<QHBoxLayout*>(layout())->addWidget(m_indicator);
    }
}

} // namespace quelm
