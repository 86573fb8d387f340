/*
 * Shows one form section per integration provider inside an AsyncContentView, which builds the
 * form through buildForm. Two update paths share the store. updateContainer decides between the
 * spinner, the error and the content from whether any statuses are held. updateForm writes the
 * held statuses and the action error into rows that are already built, and does nothing before a
 * form exists. A ScreenLoad starts the store's integration load. Each Disconnect button starts a
 * task on the store, and the store's change signal then refreshes the rows.
 */
#include "agentsettings/integrations/IntegrationsView.h"

#include "agentsettings/ScreenText.h"
#include "stores/agentsettings/QuelmSettingsStore.h"
#include "core/Tasks.h"
#include "ui/NavigationTitle.h"
#include "ui/AsyncContentView.h"
#include "ui/ScreenLoad.h"
#include "ui/FormSection.h"
#include "ui/GroupedForm.h"
#include "ui/Icons.h"
#include "ui/PlainText.h"
#include "ui/StatusBadge.h"
#include "ui/Style.h"
#include "ui/SymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quelm {

namespace {

// Plain text format keeps names and account values from being read as rich-text markup.
QLabel* plain(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

IntegrationsView::IntegrationsView(QuelmSettingsStore* store, QWidget* parent)
    : QWidget(parent)
    , m_store(store) {
    setObjectName(QStringLiteral("integrationsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeNavigationTitle(tr("Integrations"), this));
    // buildForm is handed to the container as its content builder, so m_form and the rows exist
    // only once the container has built them.
    m_container = new AsyncContentView(
        AsyncContentView::State{true, std::nullopt, false, QString(), QString(), {}},
        [this](QWidget* parent) { return buildForm(parent); }, this);
    column->addWidget(m_container);
    // A change to the statuses can flip the container between the spinner and the content, and it
    // changes every row, so both updates run.
    connect(m_store, &QuelmSettingsStore::integrationsChanged, this, [this] {
        updateContainer();
        updateForm();
    });
    // An action error touches only the form's error row, never the container state.
    connect(m_store, &ActionStore::actionErrorChanged, this, &IntegrationsView::updateForm);
    connect(m_store, &Store::isLoadingChanged, this, &IntegrationsView::updateContainer);
    connect(m_store, &Store::loadErrorChanged, this, &IntegrationsView::updateContainer);
    // Sets the container from whatever the store already holds before the load begins.
    updateContainer();
    // The loader captures the store rather than this screen.
    new ScreenLoad(this, [store = m_store](CancelToken cancel) { return store->loadIntegrations(cancel); });
}

IntegrationsView::~IntegrationsView() = default;

std::optional<QString> IntegrationsView::accountText(IntegrationProvider provider,
                                                     const std::optional<IntegrationStatus>& status) {
    // With no status there is no account, whatever the provider.
    if (!status) {
        return std::nullopt;
    }
    // Each provider names its account by a different status field; for example, Slack shows
    // teamName and X shows username.
    switch (provider) {
    case IntegrationProvider::Google:
        return status->quelmEmail;
    case IntegrationProvider::Slack:
        return status->teamName;
    case IntegrationProvider::Linear:
        return status->organizationId;
    case IntegrationProvider::Notion:
        return status->workspaceName;
    case IntegrationProvider::Github:
        return status->accountLogin;
    case IntegrationProvider::Chatwork:
        return status->accountName;
    case IntegrationProvider::Hubspot:
        return status->hubDomain;
    case IntegrationProvider::Line:
        return status->botUserId;
    case IntegrationProvider::Lark:
        return status->appId;
    case IntegrationProvider::X:
        return status->username;
    }
    // Reached only for a value outside the listed providers.
    return std::nullopt;
}

void IntegrationsView::updateContainer() {
    // With statuses already held, a reload or a failed reload leaves the form in place. The
    // spinner and the error appear only while nothing is held.
    const bool empty = m_store->integrations().isEmpty();
    AsyncContentView::State s;
    s.isLoading = m_store->isLoading() && empty;
    s.error = empty ? m_store->loadError() : std::nullopt;
    // Never empty: every provider always has a section, connected or not.
    s.isEmpty = false;
    s.retry = [store = m_store] { return store->loadIntegrations(CancelToken()); };
    m_container->setState(std::move(s));
}

QWidget* IntegrationsView::buildForm(QWidget* parent) {
    m_form = new GroupedForm(parent);
    m_form->setObjectName(QStringLiteral("integrationsForm"));
    m_form->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_form->setColumnLayout(QMargins(24, 16, 24, 16), 14);
    QWidget* page = m_form->page();

    // Built first so it sits above the providers; updateForm hides it while no action error is
    // set.
    m_errorSection = new FormSection(QString(), page);
    m_error = new SymbolLabel(QStringLiteral("exclamationmark.triangle"), QString(), Style::red(),
                              screentext::callout(), m_errorSection);
    m_error->setObjectName(QStringLiteral("actionErrorRow"));
    m_errorSection->addRow(m_error);
    m_form->addWidget(m_errorSection);

    // Emptied so rows of any earlier build are not kept alongside the new ones.
    m_providers.clear();
    for (const IntegrationProvider provider : allIntegrationProviders()) {
        auto* section = new FormSection(QString(), page);
        section->setObjectName(QStringLiteral("integration-") + rawValue(provider));

        auto* title = new QWidget(section);
        auto* line = new QHBoxLayout(title);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        // The icon is sized to one line of body text so it lines up with the provider name.
        const int px = QFontMetrics(screentext::body()).height();
        auto* icon = new QLabel(title);
        icon->setPixmap(Icons::pixmap(symbolName(provider), px, Style::primary(0.8)));
        line->addWidget(icon);
        line->addWidget(plain(displayName(provider), screentext::body(), title));
        line->addStretch(1);
        // Starts unconnected; updateForm sets the real state.
        auto* badge = new StatusBadge(false, title);
        line->addWidget(badge);
        section->addRow(title);

        // The returned value label's parent widget is the row that updateForm shows or hides.
        QLabel* account = section->addLabeledRow(tr("Account"), QString());
        account->setObjectName(QStringLiteral("accountValue"));

        auto* button = new QPushButton(tr("Disconnect"), section);
        button->setObjectName(QStringLiteral("disconnectButton"));
        Style::setTextColor(button, Style::red());
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        // Acts at once; the store's reload of this provider brings its new status.
        connect(button, &QPushButton::clicked, this, [store = m_store, provider] {
            startTask(store, [store, provider] { return store->disconnect(provider); });
        });
        auto* holder = new QWidget(section);
        auto* buttonLine = new QHBoxLayout(holder);
        buttonLine->setContentsMargins(0, 0, 0, 0);
        buttonLine->addWidget(button);
        buttonLine->addStretch(1);
        section->addRow(holder);

        auto* hint = plain(tr("Connect from the web app."), screentext::caption(), section);
        hint->setObjectName(QStringLiteral("connectHint"));
        Style::setTextColor(hint, Style::secondary());
        section->addRow(hint);

        m_form->addWidget(section);
        // The button's holder widget is kept as the disconnect row, because the holder is the row
        // that gets hidden.
        m_providers.append(ProviderRows{provider, section, badge, account, holder, hint});
    }
    // Fills the new form at once with the statuses held now.
    updateForm();
    return m_form;
}

void IntegrationsView::updateForm() {
    // The form is null before the content is built, and the QPointer also becomes null once the
    // content is deleted.
    if (!m_form) {
        return;
    }
    const auto error = m_store->actionError();
    m_error->setText(error.value_or(QString()));
    m_errorSection->setVisible(error.has_value());
    const IntegrationStatuses statuses = m_store->integrations();
    for (const ProviderRows& rows : std::as_const(m_providers)) {
        const std::optional<IntegrationStatus> status =
            statuses.contains(rows.provider) ? std::optional(statuses.value(rows.provider)) : std::nullopt;
        const bool connected = status && status->connected;
        // A status that is present but not connected still gives no account. Such a provider shows
        // only its hint.
        const auto account = connected ? accountText(rows.provider, status) : std::nullopt;
        rows.badge->setConnected(connected);
        rows.account->setText(PlainText::name(account.value_or(QString())));
        // The account row shows only when a connected provider has an account value.
        rows.section->setRowVisible(rows.account->parentWidget(), account.has_value());
        rows.section->setRowVisible(rows.disconnect, connected);
        rows.section->setRowVisible(rows.hint, !connected);
    }
}

} // namespace quelm
