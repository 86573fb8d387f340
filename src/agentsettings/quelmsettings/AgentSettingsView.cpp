/*
 * Builds the Agent tab: an async container that shows loading or an error until the store holds
 * the agent configuration, then a form with a base-model section and a limits section. The
 * container's builder makes the form once. After that, updateForm only rewrites its rows whenever
 * the store's configuration, settings, saved notice, action error or load error change, or the
 * session's auth status does. Choosing a model in the picker starts the store's selectModel as a
 * task, and the picker keeps marking the held selection until the store reports new settings.
 */
#include "agentsettings/quelmsettings/AgentSettingsView.h"

#include "agentsettings/ScreenText.h"
#include "stores/agentsettings/QuelmSettingsStore.h"
#include "session/SessionStatus.h"
#include "core/Tasks.h"
#include "ui/AsyncContentView.h"
#include "ui/ChoicePicker.h"
#include "ui/ScreenLoad.h"
#include "ui/FormSection.h"
#include "ui/GroupedForm.h"
#include "ui/PlainText.h"
#include "ui/Style.h"
#include "ui/SymbolLabel.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace quelm {

namespace {

// The model text used when neither settings nor a configuration are held.
const QString kFallbackModel = QStringLiteral("claude-opus-4-8");
// Picker item role that holds an option's key; the bold group headers carry none.
constexpr int kKeyRole = Qt::UserRole + 1;

} // namespace

AgentSettingsView::AgentSettingsView(QuelmSettingsStore* store, const SessionStatus& session, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_session(session) {
    setObjectName(QStringLiteral("agentSettingsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Starts as loading with no error; until the container calls the builder, m_form stays null,
    // which is why updateForm checks it first.
    m_container = new AsyncContentView(
        AsyncContentView::State{true, std::nullopt, false, QString(), QString(), {}},
        [this](QWidget* parent) { return buildForm(parent); }, this);
    column->addWidget(m_container);
    for (auto signal : {&QuelmSettingsStore::agentConfigChanged, &QuelmSettingsStore::settingsChanged,
                        &QuelmSettingsStore::savedNoticeChanged}) {
        connect(m_store, signal, this, &AgentSettingsView::updateForm);
    }
    connect(m_store, &Store::isLoadingChanged, this, &AgentSettingsView::updateContainer);
    // A load error can change both the container's state and the form's rows, so both are
    // refreshed.
    connect(m_store, &Store::loadErrorChanged, this, [this] {
        updateContainer();
        updateForm();
    });
    connect(m_store, &ActionStore::actionErrorChanged, this, &AgentSettingsView::updateForm);
    connect(&m_session, &SessionStatus::authStatusChanged, this, [this] { updateForm(); });
    updateContainer();
    new ScreenLoad(this, [store = m_store](CancelToken cancel) { return store->load(cancel); });
}

AgentSettingsView::~AgentSettingsView() = default;

bool AgentSettingsView::isModelEditable() const {
    // Both are required: an admin with no current workspace still gets the read-only model row.
    return m_session.isAdmin() && m_session.currentWorkspace().has_value();
}

std::optional<QString> AgentSettingsView::selectionKey() const {
    // Held settings win; otherwise the key comes from the configuration's model (or the fallback
    // text) with no further qualifiers.
    if (const auto settings = m_store->settings()) {
        return ModelOption::selectionKey(*settings);
    }
    const auto config = m_store->agentConfig();
    return ModelOption::selectionKey(config ? config->model : kFallbackModel, std::nullopt, std::nullopt);
}

QString AgentSettingsView::currentModelLabel() const {
    const auto key = selectionKey();
    // When there is no key, the empty string matches no option, so the raw model text below is
    // shown instead.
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
    // Once the configuration is held, later reloads and their errors keep the form up instead of
    // switching back to a spinner or an error page.
    const bool held = m_store->agentConfig().has_value();
    AsyncContentView::State s;
    s.isLoading = m_store->isLoading() && !held;
    s.error = held ? std::nullopt : m_store->loadError();
    s.isEmpty = false;
    // Retry loads with a default token, so it is not tied to one visit of the screen.
    s.retry = [store = m_store] { return store->load(CancelToken()); };
    m_container->setState(std::move(s));
}

QWidget* AgentSettingsView::buildForm(QWidget* parent) {
    // m_form is a guarded pointer: once the container drops this form, updateForm sees null and
    // does nothing.
    m_form = new GroupedForm(parent);
    m_form->setObjectName(QStringLiteral("agentSettingsForm"));
    // A model name wider than the narrowest window scrolls rather than being cut.
    m_form->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_form->setColumnLayout(QMargins(24, 16, 24, 16), 20);
    QWidget* page = m_form->page();
    // Cleared so that no pointer from a previously built form remains.
    m_rows = Rows();

    m_rows.base = new FormSection(tr("Base model"), page);
    m_rows.base->setObjectName(QStringLiteral("baseModelSection"));
    // Administrators choose the model; everyone else reads it.
    auto* picker = new ChoicePicker(m_rows.base);
    picker->setObjectName(QStringLiteral("modelPicker"));
    auto* model = new QStandardItemModel(picker);
    // Two groups, each a bold header row followed by that engine's options in the order
    // ModelOption::all() gives them.
    for (const auto& [title, engine] : {std::pair{tr("Claude"), ModelOption::Engine::claude},
                                        std::pair{tr("OpenAI / Sakana"), ModelOption::Engine::codex}}) {
        auto* header = new QStandardItem(title);
        // Headers cannot be selected; if one is ever activated, its empty key matches no option
        // and choose only restores the picker.
        header->setFlags(Qt::NoItemFlags);
        QFont font = header->font();
        font.setBold(true);
        header->setFont(font);
        model->appendRow(header);
        for (const ModelOption& option : ModelOption::all()) {
            if (option.engine == engine) {
                auto* item = new QStandardItem(option.label);
                item->setData(option.key(), kKeyRole);
                model->appendRow(item);
            }
        }
    }
    picker->setModel(model);
    picker->setMinimumContentsLength(16);
    // Connected to activated, which fires on user choice only, so the setCurrentIndex calls in
    // updateForm and choose do not re-enter choose.
    connect(picker, &QComboBox::activated, this, &AgentSettingsView::choose);
    m_rows.picker = picker;
    // Two rows both labelled "Model"; updateForm shows exactly one of them: the picker for
    // editors, the plain text for everyone else.
    m_rows.pickerRow = m_rows.base->addLabeledRow(tr("Model"), picker);
    m_rows.modelValue = m_rows.base->addLabeledRow(tr("Model"), QString());
    m_rows.saved = new SymbolLabel(QStringLiteral("checkmark.circle.fill"), QString(), Style::green(),
                                   screentext::callout(), m_rows.base);
    m_rows.saved->setObjectName(QStringLiteral("savedNotice"));
    m_rows.base->addRow(m_rows.saved);
    m_rows.error = new SymbolLabel(QStringLiteral("exclamationmark.triangle"), QString(), Style::red(),
                                   screentext::callout(), m_rows.base);
    m_rows.error->setObjectName(QStringLiteral("actionErrorRow"));
    m_rows.base->addRow(m_rows.error);
    m_form->addWidget(m_rows.base);

    m_rows.limits = new FormSection(tr("Limits"), page);
    m_rows.limits->setObjectName(QStringLiteral("limitsSection"));
    m_rows.maxTokens = m_rows.limits->addLabeledRow(tr("Max tokens"), QString());
    m_rows.maxToolRounds = m_rows.limits->addLabeledRow(tr("Max tool rounds"), QString());
    m_rows.tools = m_rows.limits->addLabeledRow(tr("Tools"), QString());
    m_form->addWidget(m_rows.limits);

    updateForm();
    return m_form;
}

int AgentSettingsView::pickerIndex(const std::optional<QString>& key) const {
    // A nullopt key skips the loop and yields -1, which clears the picker's current row.
    for (int i = 0; key && i < m_rows.picker->count(); ++i) {
        if (m_rows.picker->itemData(i, kKeyRole).toString() == *key) {
            return i;
        }
    }
    return -1;
}

void AgentSettingsView::updateForm() {
    if (!m_form) {
        return;
    }
    const bool editable = isModelEditable();
    m_rows.base->setRowVisible(m_rows.pickerRow, editable);
    m_rows.base->setRowVisible(m_rows.modelValue->parentWidget(), !editable);
    // A held model that is not among the options leaves the picker with nothing marked, while the
    // read-only row still shows its raw text.
    m_rows.picker->setCurrentIndex(pickerIndex(selectionKey()));
    m_rows.modelValue->setText(PlainText::name(currentModelLabel()));
    m_rows.base->setFooter(editable ? QString() : tr("The model is workspace-managed; only an admin can change it."));
    const auto notice = m_store->savedNotice();
    m_rows.saved->setText(notice.value_or(QString()));
    m_rows.base->setRowVisible(m_rows.saved, notice.has_value());
    const auto error = m_store->actionError();
    m_rows.error->setText(error.value_or(QString()));
    m_rows.base->setRowVisible(m_rows.error, error.has_value());

    const auto config = m_store->agentConfig();
    // Without a configuration the whole limits section is hidden; with one, each row is still
    // hidden when its number is absent.
    m_rows.limits->setVisible(config.has_value());
    // Plain digits: a grouping separator would read as two numbers in some locales.
    const std::pair<QLabel*, std::optional<qint64>> limits[] = {
        {m_rows.maxTokens, config ? config->maxTokens : std::nullopt},
        {m_rows.maxToolRounds, config ? config->maxToolRounds : std::nullopt},
        {m_rows.tools, config ? config->toolCount : std::nullopt}};
    for (const auto& [value, number] : limits) {
        value->setText(number ? QString::number(*number) : QString());
        m_rows.limits->setRowVisible(value->parentWidget(), number.has_value());
    }
}

void AgentSettingsView::choose(int index) {
    // Reading the key before restoring the picker: after setCurrentIndex the clicked row's index
    // is still valid, but it is no longer the picker's current row.
    const QString key = m_rows.picker->itemData(index, kKeyRole).toString();
    const auto option = ModelOption::option(key);
    // The picker shows the held settings until the store replaces them.
    const auto current = selectionKey();
    m_rows.picker->setCurrentIndex(pickerIndex(current));
    // Picking a header (no option) or the option already held sends nothing.
    if (!option || (current && key == *current)) {
        return;
    }
    const auto workspace = m_session.currentWorkspace();
    // Without a current workspace the slug goes to the store as nullopt.
    const std::optional<QString> slug = workspace ? std::optional(workspace->slug) : std::nullopt;
    QuelmSettingsStore* store = m_store;
    const QString id = option->id;
    const ModelOption::Engine engine = option->engine;
    // The lambda holds the store and copied values only, never this, so it does not depend on this
    // view still existing when the task runs.
    startTask(store, [store, id, engine, slug] { return store->selectModel(id, engine, slug); });
}

} // namespace quelm
