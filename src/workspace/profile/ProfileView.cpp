#include "workspace/profile/ProfileView.h"

#include "core/Tasks.h"
#include "ui/ActionErrorRow.h"
#include "ui/AsyncContentView.h"
#include "ui/FormSection.h"
#include "ui/GroupedForm.h"
#include "ui/Icons.h"
#include "ui/NavigationTitle.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/ScreenLoad.h"
#include "workspace/WorkspaceRoles.h"
#include "stores/workspace/ProfileStore.h"
#include "stores/workspace/SessionActions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace quelm {

namespace {

// As many workspace rows as the screen builds in a frame or two.
constexpr qsizetype kShownMemberships = 100;

QLabel* plain(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* symbol(const QString& name, int px, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(Icons::pixmap(name, px, color));
    return label;
}

// The switch outlives the screen; it touches the screen only while it exists.
QCoro::Task<void> runSwitch(SessionActions* actions, QPointer<ProfileView> view, QString workspaceId,
                            std::function<void(ProfileView*, std::optional<QString>)> finish) {
    const std::optional<QString> failure = co_await actions->switchWorkspace(workspaceId);
    if (view) {
        finish(view, failure);
    }
}

} // namespace

ProfileView::ProfileView(ProfileStore* store, SessionActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_actions(actions) {
    setObjectName(QStringLiteral("profileView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeNavigationTitle(tr("Profile"), this));

    // Until the first state arrives the screen shows the spinner, never an empty form.
    m_content = new AsyncContentView(AsyncContentView::State::loading(), [this](QWidget* parent) {
        auto* form = new GroupedForm(parent);
        fill(form);
        return form;
    });
    layout->addWidget(m_content, 1);

    connect(store, &ProfileStore::profileChanged, this, &ProfileView::updateState);
    connect(store, &Store::isLoadingChanged, this, &ProfileView::updateState);
    connect(store, &Store::loadErrorChanged, this, &ProfileView::updateState);
    updateState();

    new ScreenLoad(this, [store](CancelToken cancel) { return store->load(cancel); });
}

void ProfileView::updateState() {
    ProfileStore* store = m_store;
    const bool held = store->profile().has_value();
    AsyncContentView::State s;
    // Nothing held and nothing failed yet: the load is about to start.
    s.isLoading = !held && (store->isLoading() || !store->loadError());
    s.error = held ? std::nullopt : store->loadError();
    s.isEmpty = false;
    s.emptyText = tr("Nothing here yet");
    s.emptySymbol = QStringLiteral("tray");
    s.retry = [store] { return store->load(); };
    m_content->setState(std::move(s));
    if (auto* form = qobject_cast<GroupedForm*>(m_content->contentWidget())) {
        fill(form);
    }
}

void ProfileView::fill(GroupedForm* form) {
    form->clear();
    const std::optional<UserProfile> profile = m_store->profile();
    if (profile) {
        // Who is signed in.
        FormSection* header = form->addSection();
        auto* row = new QWidget;
        auto* box = new QHBoxLayout(row);
        box->setContentsMargins(0, 4, 0, 4);
        box->setSpacing(12);
        box->addWidget(symbol(QStringLiteral("person.crop.circle.fill"), 38, Style::accentColor(), row));
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        QString name = QStringLiteral("—");
        if (profile->user) {
            name = profile->user->displayName.value_or(profile->user->email);
        }
        auto* nameLabel = plain(name, row);
        nameLabel->setObjectName(QStringLiteral("profileName"));
        nameLabel->setFont(Style::font(13, QFont::Bold));
        names->addWidget(nameLabel);
        if (profile->user) {
            auto* email = plain(profile->user->email, row);
            email->setObjectName(QStringLiteral("profileEmail"));
            email->setFont(Style::font(11));
            Style::setTextColor(email, Style::secondary());
            names->addWidget(email);
        }
        box->addLayout(names, 1);
        header->addRow(row);

        if (profile->currentWorkspace) {
            FormSection* current = form->addSection(tr("Current workspace"));
            current->setObjectName(QStringLiteral("currentWorkspaceSection"));
            current->addLabeledRow(tr("Name"), profile->currentWorkspace->name);
            current->addLabeledRow(tr("Slug"), profile->currentWorkspace->slug);
            if (profile->currentMembership && !profile->currentMembership->role.isEmpty()) {
                current->addLabeledRow(tr("Role"),
                                       WorkspaceRoles::capitalized(profile->currentMembership->role));
            }
            const bool connected = profile->integrations.googleConnected;
            auto* google = new QWidget;
            auto* g = new QHBoxLayout(google);
            g->setContentsMargins(0, 0, 0, 0);
            g->setSpacing(4);
            g->addWidget(
                symbol(connected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), 14,
                       connected ? Style::green() : Style::secondary(), google));
            auto* text = plain(connected ? tr("Connected") : tr("Not connected"), google);
            text->setObjectName(QStringLiteral("googleStatus"));
            text->setFont(Style::font(12));
            g->addWidget(text);
            current->addLabeledRow(tr("Google"), google);
        }

        FormSection* list = form->addSection(tr("Workspaces"));
        list->setObjectName(QStringLiteral("workspacesSection"));
        // A row of widgets each: a service that sends thousands would freeze the window, so
        // the list stops after the first ones and says so.
        const qsizetype total = profile->memberships.size();
        const qsizetype shown = qMin(total, kShownMemberships);
        for (qsizetype i = 0; i < shown; ++i) {
            const ProfileMembership& m = profile->memberships.at(i);
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("membership:") + m.workspaceId);
            auto* box = new QHBoxLayout(row);
            box->setContentsMargins(0, 4, 0, 4);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(plain(m.workspaceName, row));
            auto* caption =
                plain(m.workspaceSlug + QStringLiteral(" · ") + WorkspaceRoles::capitalized(m.role), row);
            caption->setFont(Style::font(10));
            Style::setTextColor(caption, Style::secondary());
            texts->addWidget(caption);
            box->addLayout(texts, 1);
            const bool isCurrent =
                profile->currentWorkspace && profile->currentWorkspace->id == m.workspaceId;
            if (isCurrent) {
                auto* check = symbol(QStringLiteral("checkmark"), 14, Style::accentColor(), row);
                check->setObjectName(QStringLiteral("currentMark"));
                box->addWidget(check);
            } else if (m_switchingTo == m.workspaceId) {
                auto* spinner = new Spinner(12, row);
                spinner->setObjectName(QStringLiteral("switchSpinner"));
                box->addWidget(spinner);
            } else {
                auto* button = new QPushButton(tr("Switch"), row);
                button->setObjectName(QStringLiteral("switchButton"));
                // One switch at a time: a second one would race the first for the identity.
                button->setEnabled(!m_switchingTo);
                const QString id = m.workspaceId;
                connect(button, &QPushButton::clicked, this, [this, id] { startSwitch(id); });
                box->addWidget(button);
            }
            list->addRow(row);
        }
        if (shown < total) {
            const QLocale locale;
            auto* note = plain(tr("Showing the first %1 of %2 workspaces")
                                   .arg(locale.toString(shown), locale.toString(total)),
                               list);
            note->setObjectName(QStringLiteral("membershipsLimitNote"));
            note->setFont(Style::font(11));
            note->setWordWrap(true);
            Style::setTextColor(note, Style::secondary());
            list->addRow(note);
        }
    }

    if (m_switchError) {
        form->addSection()->addRow(new ActionErrorRow(*m_switchError));
    }

    auto* signOut = new QPushButton(
        Icons::icon(QStringLiteral("rectangle.portrait.and.arrow.right"), 14, Style::red()), tr("Sign out"));
    signOut->setObjectName(QStringLiteral("signOutButton"));
    signOut->setFlat(true);
    Style::setTextColor(signOut, Style::red());
    SessionActions* actions = &m_actions;
    ProfileStore* store = m_store;
    connect(signOut, &QPushButton::clicked, this,
            [store, actions] { startTask(store, [actions] { return actions->signOut(); }); });
    auto* signOutRow = new QWidget;
    auto* s = new QHBoxLayout(signOutRow);
    s->setContentsMargins(0, 0, 0, 0);
    s->addWidget(signOut);
    s->addStretch(1);
    form->addSection()->addRow(signOutRow);
}

void ProfileView::startSwitch(const QString& workspaceId) {
    if (m_switchingTo) {
        return;
    }
    m_switchError.reset();
    setSwitchingTo(workspaceId);
    // Bound to the store, which goes with the state: the switch starts only while both exist.
    SessionActions* actions = &m_actions;
    QPointer<ProfileView> view(this);
    startTask(m_store, [actions, view, workspaceId] {
        return runSwitch(actions, view, workspaceId, [](ProfileView* v, std::optional<QString> failure) {
            v->m_switchError = std::move(failure);
            v->setSwitchingTo(std::nullopt);
        });
    });
}

void ProfileView::setSwitchingTo(std::optional<QString> id) {
    m_switchingTo = std::move(id);
    updateState();
}

} // namespace quelm
