#include "workspace/profile/ProfileForm.h"

#include "stores/workspace/UserProfile.h"
#include "ui/ActionErrorRow.h"
#include "ui/DiscardWidget.h"
#include "ui/FocusHandOff.h"
#include "ui/FormSection.h"
#include "ui/Icons.h"
#include "ui/PlainText.h"
#include "ui/Style.h"
#include "workspace/WorkspaceRoles.h"
#include "workspace/profile/MembershipRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMultiHash>
#include <QPushButton>
#include <QVBoxLayout>

namespace quelm {

namespace {

QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

ProfileForm::ProfileForm(QWidget* parent)
    : GroupedForm(parent) {
    // Who is signed in.
    auto* who = new QWidget;
    auto* box = new QHBoxLayout(who);
    box->setContentsMargins(0, 4, 0, 4);
    box->setSpacing(12);
    auto* avatar = new QLabel(who);
    avatar->setPixmap(Icons::pixmap(QStringLiteral("person.crop.circle.fill"), 38, Style::accentColor()));
    box->addWidget(avatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    m_name = plainLabel(who);
    m_name->setObjectName(QStringLiteral("profileName"));
    m_name->setFont(Style::font(13, QFont::Bold));
    names->addWidget(m_name);
    m_email = plainLabel(who);
    m_email->setObjectName(QStringLiteral("profileEmail"));
    m_email->setFont(Style::font(11));
    Style::setTextColor(m_email, Style::secondary());
    names->addWidget(m_email);
    box->addLayout(names, 1);
    addSection()->addRow(who);

    m_current = addSection(tr("Current workspace"));
    m_current->setObjectName(QStringLiteral("currentWorkspaceSection"));
    m_currentName = m_current->addLabeledRow(tr("Name"), QString());
    m_currentSlug = m_current->addLabeledRow(tr("Slug"), QString());
    m_role = m_current->addLabeledRow(tr("Role"), QString());
    auto* google = new QWidget;
    auto* g = new QHBoxLayout(google);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(4);
    m_googleSymbol = new QLabel(google);
    g->addWidget(m_googleSymbol);
    m_googleText = plainLabel(google);
    m_googleText->setObjectName(QStringLiteral("googleStatus"));
    m_googleText->setFont(Style::font(12));
    g->addWidget(m_googleText);
    m_current->addLabeledRow(tr("Google"), google);

    m_workspaces = addSection(tr("Workspaces"));
    m_workspaces->setObjectName(QStringLiteral("workspacesSection"));
    // Under the rows, which go in before it.
    m_limitNote = plainLabel(nullptr);
    m_limitNote->setObjectName(QStringLiteral("membershipsLimitNote"));
    m_limitNote->setFont(Style::font(11));
    m_limitNote->setWordWrap(true);
    Style::setTextColor(m_limitNote, Style::secondary());
    m_workspaces->addRow(m_limitNote);

    m_errorSection = addSection();
    m_error = new ActionErrorRow;
    m_errorSection->addRow(m_error);

    m_signOut = new QPushButton(
        Icons::icon(QStringLiteral("rectangle.portrait.and.arrow.right"), 14, Style::red()), tr("Sign out"));
    m_signOut->setObjectName(QStringLiteral("signOutButton"));
    m_signOut->setFlat(true);
    Style::setTextColor(m_signOut, Style::red());
    connect(m_signOut, &QPushButton::clicked, this, &ProfileForm::signOutRequested);
    // A Space meant for a "Switch" that went must not sign out. While no switch can be pressed
    // the form holds the keyboard itself.
    FocusHandOff::exclude(m_signOut);
    FocusHandOff::setFallback(this, this);
    auto* signOutRow = new QWidget;
    auto* s = new QHBoxLayout(signOutRow);
    s->setContentsMargins(0, 0, 0, 0);
    s->addWidget(m_signOut);
    s->addStretch(1);
    addSection()->addRow(signOutRow);
}

void ProfileForm::setProfile(const UserProfile& profile, const std::optional<QString>& switchingTo,
                             const std::optional<QString>& switchError) {
    m_name->setText(profile.user ? profile.user->displayName.value_or(profile.user->email) : QStringLiteral("—"));
    m_email->setText(profile.user ? profile.user->email : QString());
    m_email->setVisible(profile.user.has_value());

    if (const auto& current = profile.currentWorkspace) {
        m_currentName->setText(PlainText::name(current->name));
        m_currentSlug->setText(PlainText::name(current->slug));
        const QString role = profile.currentMembership ? profile.currentMembership->role : QString();
        m_role->setText(PlainText::name(WorkspaceRoles::capitalized(role)));
        m_role->parentWidget()->setVisible(!role.isEmpty());
        const bool connected = profile.integrations.googleConnected;
        m_googleSymbol->setPixmap(
            Icons::pixmap(connected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), 14,
                          connected ? Style::green() : Style::secondary()));
        m_googleText->setText(connected ? tr("Connected") : tr("Not connected"));
    }
    m_current->setVisible(profile.currentWorkspace.has_value());

    updateMemberships(profile, switchingTo);

    m_error->setText(switchError.value_or(QString()));
    m_errorSection->setVisible(switchError.has_value());
}

void ProfileForm::updateMemberships(const UserProfile& profile, const std::optional<QString>& switchingTo) {
    // A row of widgets each: a service that sends thousands would freeze the window, so the list
    // stops after the first ones and says so.
    const qsizetype total = profile.memberships.size();
    const qsizetype shown = qMin(total, kShownMemberships);
    const auto trailingOf = [&](const ProfileMembership& m) {
        if (profile.currentWorkspace && profile.currentWorkspace->id == m.workspaceId) {
            return MembershipRow::Trailing::Current;
        }
        return switchingTo == m.workspaceId ? MembershipRow::Trailing::Switching
                                            : MembershipRow::Trailing::Switch;
    };
    QMultiHash<QString, MembershipRow*> held;
    for (MembershipRow* row : std::as_const(m_rows)) {
        held.insert(row->workspaceId(), row);
    }

    // The keyboard leaves what goes before it goes: the rows no longer listed, and the switch
    // buttons that hide or, while a switch runs, turn disabled (one switch at a time).
    QList<QWidget*> going;
    QMultiHash<QString, MembershipRow*> leaving = held;
    for (qsizetype i = 0; i < shown; ++i) {
        const ProfileMembership& m = profile.memberships.at(i);
        MembershipRow* row = leaving.take(m.workspaceId);
        if (row && (switchingTo || trailingOf(m) != MembershipRow::Trailing::Switch)) {
            going.append(row->switchButton());
        }
    }
    for (MembershipRow* gone : std::as_const(leaving)) {
        going.append(gone);
    }
    FocusHandOff::handOff(going, this);

    QList<MembershipRow*> rows;
    rows.reserve(shown);
    QWidget* previousSwitch = nullptr;
    for (qsizetype i = 0; i < shown; ++i) {
        const ProfileMembership& m = profile.memberships.at(i);
        MembershipRow* row = held.take(m.workspaceId);
        if (!row) {
            row = new MembershipRow(m.workspaceId);
            connect(row, &MembershipRow::switchRequested, this, &ProfileForm::switchRequested);
        }
        m_workspaces->insertRow(int(i), row);
        row->setMembership(m, trailingOf(m), !switchingTo);
        // Tab goes down the rows as they are listed, and on to "Sign out" below them; rows made
        // after "Sign out", or moved, would otherwise come after it.
        if (previousSwitch) {
            QWidget::setTabOrder(previousSwitch, row->switchButton());
        }
        previousSwitch = row->switchButton();
        rows.append(row);
    }
    if (previousSwitch) {
        QWidget::setTabOrder(previousSwitch, m_signOut);
    }
    for (MembershipRow* gone : std::as_const(held)) {
        discardWidget(gone);
    }
    m_rows = std::move(rows);

    if (shown < total) {
        const QLocale locale;
        m_limitNote->setText(tr("Showing the first %1 of %2 workspaces")
                                 .arg(locale.toString(shown), locale.toString(total)));
    } else {
        m_limitNote->clear();
    }
    m_limitNote->setVisible(shown < total);
    resumeKeyboard(profile);
}

void ProfileForm::resumeKeyboard(const UserProfile& profile) {
    // Only while the keyboard rests on the form or the screen around it, on no control: after a
    // switch, whose button went and whose screen showed a spinner while the new profile loaded.
    QWidget* focused = window()->focusWidget();
    if (!focused || focused->isWindow() || focused->focusPolicy() != Qt::NoFocus ||
        !(focused == this || focused->isAncestorOf(this)) || !profile.currentWorkspace) {
        return;
    }
    for (MembershipRow* row : std::as_const(m_rows)) {
        if (row->workspaceId() == profile.currentWorkspace->id) {
            // The "Switch" nearest the workspace switched to.
            if (QWidget* nearest = FocusHandOff::neighbour(row->switchButton(), {}, this)) {
                nearest->setFocus(Qt::OtherFocusReason);
            }
            return;
        }
    }
}

} // namespace quelm
