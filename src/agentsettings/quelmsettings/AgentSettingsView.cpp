#include "agentsettings/quelmsettings/AgentSettingsView.h"

#include "agentsettings/ScreenText.h"
#include "stores/agentsettings/QuelmSettingsStore.h"
#include "appstate/SessionStatus.h"
#include "core/Tasks.h"
#include "ui/AsyncContentView.h"
#include "ui/ChoicePicker.h"
#include "ui/ScreenLoad.h"
#include "ui/FormSection.h"
#include "ui/GroupedForm.h"
#include "ui/Style.h"
#include "ui/SymbolLabel.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace quelm {

namespace {

const QString kFallbackModel = QStringLiteral("claude-opus-4-8");
constexpr int kKeyRole = Qt::UserRole + 1;

} // namespace

AgentSettingsView::AgentSettingsView(QuelmSettingsStore& store, const SessionStatus& session, QWidget* parent)
    : QWidget(parent)
    , m_store(&store)
    , m_session(session) {
    setObjectName(QStringLiteral("agentSettingsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_container = new AsyncContentView(
        AsyncContentView::State{true, std::nullopt, false, QString(), QString(), {}},
        [this](QWidget* parent) { return buildForm(parent); }, this);
    column->addWidget(m_container);
    for (auto signal : {&QuelmSettingsStore::agentConfigChanged, &QuelmSettingsStore::settingsChanged,
                        &QuelmSettingsStore::savedNoticeChanged}) {
        connect(m_store, signal, this, &AgentSettingsView::rebuildForm);
    }
    connect(m_store, &Store::isLoadingChanged, this, &AgentSettingsView::updateContainer);
    connect(m_store, &Store::loadErrorChanged, this, [this] {
        updateContainer();
        rebuildForm();
    });
    connect(m_store, &ActionStore::actionErrorChanged, this, &AgentSettingsView::rebuildForm);
    m_session.followAuthStatus(this, [this] { rebuildForm(); });
    updateContainer();
    new ScreenLoad(this, [store = m_store](CancelToken cancel) { return store->load(cancel); });
}

AgentSettingsView::~AgentSettingsView() = default;

bool AgentSettingsView::isModelEditable() const {
    return m_session.isAdmin() && m_session.currentWorkspace().has_value();
}

std::optional<QString> AgentSettingsView::selectionKey() const {
    if (const auto settings = m_store->settings()) {
        return ModelOption::selectionKey(*settings);
    }
    const auto config = m_store->agentConfig();
    return ModelOption::selectionKey(config ? config->model : kFallbackModel, std::nullopt, std::nullopt);
}

QString AgentSettingsView::currentModelLabel() const {
    const auto key = selectionKey();
    if (const auto option = ModelOption::option(key.value_or(QString()))) {
        return option->label;
    }
    if (const auto settings = m_store->settings()) {
        return settings->model;
    }
    const auto config = m_store->agentConfig();
    return config ? config->model : kFallbackModel;
}

void AgentSettingsView::updateContainer() {
    const bool held = m_store->agentConfig().has_value();
    AsyncContentView::State s;
    s.isLoading = m_store->isLoading() && !held;
    s.error = held ? std::nullopt : m_store->loadError();
    s.isEmpty = false;
    s.retry = [store = m_store] { return store->load(CancelToken()); };
    m_container->setState(std::move(s));
}

QWidget* AgentSettingsView::buildForm(QWidget* parent) {
    m_form = new GroupedForm(parent);
    m_form->setObjectName(QStringLiteral("agentSettingsForm"));
    // A model name wider than the narrowest window scrolls rather than being cut.
    m_form->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_form->setColumnLayout(QMargins(24, 16, 24, 16), 20);
    // The column is rebuilt whenever what it shows changes; its page lives as long as the form.
    rebuildForm();
    return m_form;
}

void AgentSettingsView::rebuildForm() {
    if (!m_form) {
        return;
    }
    // The picker that has the focus is rebuilt with the rest (a choice rebuilds the form).
    m_form->clear();
    m_picker = nullptr;
    QWidget* page = m_form->page();
    const bool editable = isModelEditable();
    const auto key = selectionKey();

    auto* base = new FormSection(tr("Base model"), page);
    base->setObjectName(QStringLiteral("baseModelSection"));
    if (editable) {
        m_picker = new ChoicePicker(base);
        m_picker->setObjectName(QStringLiteral("modelPicker"));
        auto* model = new QStandardItemModel(m_picker);
        int current = -1;
        for (const auto& [title, engine] : {std::pair{tr("Claude"), ModelOption::Engine::claude},
                                            std::pair{tr("OpenAI / Sakana"), ModelOption::Engine::codex}}) {
            auto* header = new QStandardItem(title);
            header->setFlags(Qt::NoItemFlags);
            QFont font = header->font();
            font.setBold(true);
            header->setFont(font);
            model->appendRow(header);
            for (const ModelOption& option : ModelOption::all()) {
                if (option.engine != engine) {
                    continue;
                }
                auto* item = new QStandardItem(option.label);
                item->setData(option.key(), kKeyRole);
                model->appendRow(item);
                if (key && option.key() == *key) {
                    current = model->rowCount() - 1;
                }
            }
        }
        m_picker->setModel(model);
        m_picker->setCurrentIndex(current);
        m_picker->setMinimumContentsLength(16);
        connect(m_picker, &QComboBox::activated, this, &AgentSettingsView::choose);
        base->addLabeledRow(tr("Model"), m_picker);
    } else {
        base->addLabeledRow(tr("Model"), currentModelLabel());
        base->setFooter(tr("The model is workspace-managed; only an admin can change it."));
    }
    if (const auto notice = m_store->savedNotice()) {
        auto* saved = new SymbolLabel(QStringLiteral("checkmark.circle.fill"), *notice, Style::green(),
                                      screentext::callout(), base);
        saved->setObjectName(QStringLiteral("savedNotice"));
        base->addRow(saved);
    }
    if (const auto error = m_store->actionError()) {
        auto* row = new SymbolLabel(QStringLiteral("exclamationmark.triangle"), *error, Style::red(),
                                    screentext::callout(), base);
        row->setObjectName(QStringLiteral("actionErrorRow"));
        base->addRow(row);
    }
    m_form->addWidget(base);

    if (const auto config = m_store->agentConfig()) {
        auto* limits = new FormSection(tr("Limits"), page);
        limits->setObjectName(QStringLiteral("limitsSection"));
        // Plain digits: a grouping separator would read as two numbers in some locales.
        const std::pair<QString, std::optional<qint64>> rows[] = {
            {tr("Max tokens"), config->maxTokens},
            {tr("Max tool rounds"), config->maxToolRounds},
            {tr("Tools"), config->toolCount}};
        for (const auto& [title, value] : rows) {
            if (value) {
                limits->addLabeledRow(title, QString::number(*value));
            }
        }
        m_form->addWidget(limits);
    }
}

void AgentSettingsView::choose(int index) {
    const QString key = m_picker->itemData(index, kKeyRole).toString();
    const auto option = ModelOption::option(key);
    // The picker shows the held settings until the store replaces them.
    const auto current = selectionKey();
    int shown = -1;
    for (int i = 0; current && i < m_picker->count(); ++i) {
        if (m_picker->itemData(i, kKeyRole).toString() == *current) {
            shown = i;
        }
    }
    m_picker->setCurrentIndex(shown);
    if (!option || (current && key == *current)) {
        return;
    }
    const auto workspace = m_session.currentWorkspace();
    const std::optional<QString> slug = workspace ? std::optional(workspace->slug) : std::nullopt;
    QuelmSettingsStore* store = m_store;
    const QString id = option->id;
    const ModelOption::Engine engine = option->engine;
    startTask(store, [store, id, engine, slug] { return store->selectModel(id, engine, slug); });
}

} // namespace quelm
