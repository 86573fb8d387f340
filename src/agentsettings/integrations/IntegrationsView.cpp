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
#include "ui/StatusBadge.h"
#include "ui/Style.h"
#include "ui/SymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quelm {

namespace {

QLabel* plain(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

IntegrationsView::IntegrationsView(QuelmSettingsStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(&store) {
    setObjectName(QStringLiteral("integrationsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeNavigationTitle(tr("Integrations"), this));
    m_container = new AsyncContentView(
        AsyncContentView::State{true, std::nullopt, false, QString(), QString(), {}},
        [this](QWidget* parent) { return buildForm(parent); }, this);
    column->addWidget(m_container);
    connect(m_store, &QuelmSettingsStore::integrationsChanged, this, [this] {
        updateContainer();
        rebuildForm();
    });
    connect(m_store, &ActionStore::actionErrorChanged, this, &IntegrationsView::rebuildForm);
    connect(m_store, &Store::isLoadingChanged, this, &IntegrationsView::updateContainer);
    connect(m_store, &Store::loadErrorChanged, this, &IntegrationsView::updateContainer);
    updateContainer();
    new ScreenLoad(this, [store = m_store](CancelToken cancel) { return store->loadIntegrations(cancel); });
}

IntegrationsView::~IntegrationsView() = default;

std::optional<QString> IntegrationsView::accountText(IntegrationProvider provider,
                                                     const std::optional<IntegrationStatus>& status) {
    if (!status) {
        return std::nullopt;
    }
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
    return std::nullopt;
}

void IntegrationsView::updateContainer() {
    const bool empty = m_store->integrations().isEmpty();
    AsyncContentView::State s;
    s.isLoading = m_store->isLoading() && empty;
    s.error = empty ? m_store->loadError() : std::nullopt;
    s.isEmpty = false;
    s.retry = [store = m_store] { return store->loadIntegrations(CancelToken()); };
    m_container->setState(std::move(s));
}

QWidget* IntegrationsView::buildForm(QWidget* parent) {
    m_form = new GroupedForm(parent);
    m_form->setObjectName(QStringLiteral("integrationsForm"));
    m_form->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_form->setColumnLayout(QMargins(24, 16, 24, 16), 14);
    rebuildForm();
    return m_form;
}

void IntegrationsView::rebuildForm() {
    if (!m_form) {
        return;
    }
    // A Disconnect button that has the focus goes with its section.
    m_form->clear();
    QWidget* page = m_form->page();
    if (const auto error = m_store->actionError()) {
        auto* section = new FormSection(QString(), page);
        auto* row = new SymbolLabel(QStringLiteral("exclamationmark.triangle"), *error, Style::red(),
                                    screentext::callout(), section);
        row->setObjectName(QStringLiteral("actionErrorRow"));
        section->addRow(row);
        m_form->addWidget(section);
    }
    const IntegrationStatuses statuses = m_store->integrations();
    for (const IntegrationProvider provider : allIntegrationProviders()) {
        const std::optional<IntegrationStatus> status =
            statuses.contains(provider) ? std::optional(statuses.value(provider)) : std::nullopt;
        const bool connected = status && status->connected;
        auto* section = new FormSection(QString(), page);
        section->setObjectName(QStringLiteral("integration-") + rawValue(provider));

        auto* title = new QWidget(section);
        auto* line = new QHBoxLayout(title);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        const int px = QFontMetrics(screentext::body()).height();
        auto* icon = new QLabel(title);
        icon->setPixmap(Icons::pixmap(symbolName(provider), px, Style::primary(0.8)));
        line->addWidget(icon);
        line->addWidget(plain(displayName(provider), screentext::body(), title));
        line->addStretch(1);
        line->addWidget(new StatusBadge(connected, title));
        section->addRow(title);

        if (connected) {
            if (const auto account = accountText(provider, status)) {
                section->addLabeledRow(tr("Account"), *account)
                    ->setObjectName(QStringLiteral("accountValue"));
            }
            auto* button = new QPushButton(tr("Disconnect"), section);
            button->setObjectName(QStringLiteral("disconnectButton"));
            Style::setTextColor(button, Style::red());
            button->setFlat(true);
            button->setCursor(Qt::PointingHandCursor);
            // Acts at once; the store's reload of this provider redraws the section.
            connect(button, &QPushButton::clicked, this, [store = m_store, provider] {
                startTask(store, [store, provider] { return store->disconnect(provider); });
            });
            auto* holder = new QWidget(section);
            auto* buttonLine = new QHBoxLayout(holder);
            buttonLine->setContentsMargins(0, 0, 0, 0);
            buttonLine->addWidget(button);
            buttonLine->addStretch(1);
            section->addRow(holder);
        } else {
            auto* hint = plain(tr("Connect from the web app."), screentext::caption(), section);
            hint->setObjectName(QStringLiteral("connectHint"));
            Style::setTextColor(hint, Style::secondary());
            section->addRow(hint);
        }
        m_form->addWidget(section);
    }
}

} // namespace quelm
