/*
 * Holds what the agent settings screens show. Each value sits in its own field, set by a setter
 * that always emits its change signal, and every request goes through one APIClient. Loads run
 * under the base class's load tickets and actions under its action tickets. Each coroutine holds a
 * QPointer, because the store can be destroyed while it awaits. Each also checks isCurrent(t), so
 * answers that arrive after reset() starts a new generation are dropped. Library actions mark
 * items in a busy set, and model choices are serialised through m_selecting and the
 * selectionFinished signal.
 */
#include "stores/agentsettings/QuelmSettingsStore.h"

#include "service/APIClient.h"
#include "core/errors/DecodingError.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace quelm {

namespace {

// Shared by load() and by selectModel's refetch, so both read the settings from the same path.
const QString kSettingsPath = QStringLiteral("/v1/settings");

// The kind prefix keeps a skill and a subagent with the same id apart. For example, id "x" gives
// "skills/x" or "subagents/x".
QString busyKey(QuelmSettingsStore::LibraryKind kind, const QString& id) {
    return (kind == QuelmSettingsStore::LibraryKind::Subagents ? QStringLiteral("subagents/")
                                                               : QStringLiteral("skills/")) +
           id;
}

// An inclusive 2xx range: 204 counts as success, while 199 and 300 do not.
bool isSuccessStatus(int status) {
    return status >= 200 && status <= 299;
}

} // namespace

QuelmSettingsStore::QuelmSettingsStore(APIClient* api, QObject* parent)
    : ActionStore(parent)
    , m_api(api) {}

bool QuelmSettingsStore::isLibraryItemBusy(LibraryKind kind, const QString& id) const {
    return m_libraryBusy.contains(busyKey(kind, id));
}

// Cancelling the parent cancels the child through the hook registered with this store as context.
// Cancelling the child leaves the parent alone, which lets runPairedLoad stop just the second
// request.
CancelToken QuelmSettingsStore::childToken(const CancelToken& parent) {
    CancelToken child;
    parent.onCancel(this, [child] { child.cancel(); });
    return child;
}

// Rethrowing recovers a std::exception reference for failLoad. Each capture site in this file
// catches std::exception only.
void QuelmSettingsStore::failLoadWith(Ticket t, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        failLoad(t, e);
    }
}

// Same as failLoadWith, but the error goes to the action error.
void QuelmSettingsStore::failActionWith(Ticket t, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        failAction(t, e);
    }
}

// The caller creates both tasks before this runs, so the two requests can overlap; this awaits
// them in order.
template <typename A, typename B, typename AssignA, typename AssignB>
QCoro::Task<void> QuelmSettingsStore::runPairedLoad(QCoro::Task<A> first, QCoro::Task<B> second,
                                                    CancelToken secondCancel, AssignA assignA,
                                                    AssignB assignB) {
    // One ticket spans both requests, so a reset during either makes both assignments skip.
    const Ticket t = beginLoad();
    QPointer<QuelmSettingsStore> self(this);
    std::exception_ptr failure;
    try {
        // Errors are captured instead of handled in the catch, because co_await is not allowed
        // inside a handler.
        A value = co_await std::move(first);
        if (!self) {
            co_return;
        }
        // A stale ticket drops the value, but the flow still reaches endLoad.
        if (isCurrent(t)) {
            assignA(std::move(value));
        }
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (failure) {
        // The second answer would be dropped anyway; stop its transfer and let it end.
        secondCancel.cancel();
        try {
            // Its error, usually the cancellation, is swallowed; only the first request's failure
            // is reported.
            co_await std::move(second);
        } catch (const std::exception&) {
        }
        if (!self) {
            co_return;
        }
        failLoadWith(t, failure);
        endLoad(t);
        co_return;
    }
    try {
        // Reached only when the first request succeeded. Its value stays assigned even if this one
        // fails.
        B value = co_await std::move(second);
        if (!self) {
            co_return;
        }
        if (isCurrent(t)) {
            assignB(std::move(value));
        }
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        failLoadWith(t, failure);
    }
    // Runs on every path except destruction, after any error has been set.
    endLoad(t);
}

// The configuration request uses the caller's token and the settings request a child of it.
// Cancelling the caller's token stops both, while a configuration failure cancels only the
// settings request.
QCoro::Task<void> QuelmSettingsStore::load(CancelToken cancel) {
    CancelToken second = childToken(cancel);
    auto assignConfig = [this](AgentConfig v) { setAgentConfig(std::move(v)); };
    auto assignSettings = [this](AppSettings v) { setSettings(std::move(v)); };
    co_await runPairedLoad(api()->get<AgentConfig>(QStringLiteral("/v1/agent/config"), cancel),
                           api()->get<AppSettings>(kSettingsPath, second), second, assignConfig, assignSettings);
}

// The same pairing as load(): skills first, then subagents on a child token.
QCoro::Task<void> QuelmSettingsStore::loadLibrary(CancelToken cancel) {
    CancelToken second = childToken(cancel);
    auto assignSkills = [this](QList<LibrarySkill> v) { setSkills(std::move(v)); };
    auto assignSubagents = [this](QList<LibrarySubagent> v) { setSubagents(std::move(v)); };
    co_await runPairedLoad(
        api()->getList<LibrarySkill>(AgentEndpoints::libraryPath(LibraryKind::Skills), cancel),
        api()->getList<LibrarySubagent>(AgentEndpoints::libraryPath(LibraryKind::Subagents), second), second,
        assignSkills, assignSubagents);
}

// A single request, so the base class's runLoad does the ticket work around the fetch and the
// assignment.
QCoro::Task<void> QuelmSettingsStore::loadTools(CancelToken cancel) {
    return runLoad(
        [this, cancel] { return api()->get<QuelmToolCatalog>(QStringLiteral("/v1/quelm/tools"), cancel); },
        [this](QuelmToolCatalog catalog) { setTools(std::move(catalog)); });
}

QCoro::Task<void> QuelmSettingsStore::loadIntegrations(CancelToken cancel) {
    const Ticket t = beginLoad();
    QPointer<QuelmSettingsStore> self(this);
    IntegrationStatuses statuses;
    bool cancelled = false;
    // Checked before each request, so a cancel between providers starts no further request.
    for (const IntegrationProvider provider : allIntegrationProviders()) {
        if (cancel.isCancelled()) {
            cancelled = true;
            break;
        }
        try {
            const HTTPResponse response = co_await api()->perform(
                QStringLiteral("GET"), AgentEndpoints::integrationStatusPath(provider), std::nullopt,
                std::nullopt, cancel);
            if (!self) {
                co_return;
            }
            // A non-2xx answer leaves the provider out of the map. A decoding error also lands in
            // the catch below and is skipped, since it is not a cancellation.
            if (isSuccessStatus(response.status)) {
                statuses.insert(provider, sharedJSONDecoder().decode<IntegrationStatus>(response.body));
            }
        } catch (const std::exception& e) {
            if (!self) {
                co_return;
            }
            // A provider that cannot say is shown as not connected; only a cancelled pass is
            // incomplete, and an incomplete map would disconnect the providers never asked.
            if (isCancellation(e)) {
                cancelled = true;
                break;
            }
        }
    }
    // The whole map is swapped at once, only after a full pass. For example, cancelling after
    // three providers keeps the earlier map untouched.
    if (!cancelled && isCurrent(t)) {
        setIntegrations(std::move(statuses));
    }
    endLoad(t);
}

QCoro::Task<void> QuelmSettingsStore::runLibraryAction(LibraryKind kind, QString id,
                                                       std::optional<bool> enabled) {
    // The busy key is set before any await, so isLibraryItemBusy is true as soon as the call
    // starts.
    const QString key = busyKey(kind, id);
    m_libraryBusy.insert(key);
    emit libraryBusyChanged();
    QPointer<QuelmSettingsStore> self(this);
    APIClient* client = api();
    // An enabled value that is present, even false, means toggle; only an absent one means delete.
    auto change = [client, id, kind, enabled]() -> QCoro::Task<void> {
        return enabled ? AgentEndpoints::setLibraryItemEnabled(client, id, kind, *enabled)
                       : AgentEndpoints::deleteLibraryItem(client, id, kind);
    };
    // The kind decides which list type is refetched and which setter receives it.
    if (kind == LibraryKind::Skills) {
        auto reload = [client] {
            return client->getList<LibrarySkill>(AgentEndpoints::libraryPath(LibraryKind::Skills));
        };
        auto assign = [this](QList<LibrarySkill> v) { setSkills(std::move(v)); };
        co_await runAction(change, reload, assign);
    } else {
        auto reload = [client] {
            return client->getList<LibrarySubagent>(AgentEndpoints::libraryPath(LibraryKind::Subagents));
        };
        auto assign = [this](QList<LibrarySubagent> v) { setSubagents(std::move(v)); };
        co_await runAction(change, reload, assign);
    }
    // remove() is false when reset() already emptied the set, and then no second signal is sent.
    if (self && m_libraryBusy.remove(key)) {
        emit libraryBusyChanged();
    }
}

QCoro::Task<void> QuelmSettingsStore::setSkillEnabled(QString id, bool enabled) {
    return runLibraryAction(LibraryKind::Skills, std::move(id), enabled);
}

QCoro::Task<void> QuelmSettingsStore::deleteSkill(QString id) {
    return runLibraryAction(LibraryKind::Skills, std::move(id), std::nullopt);
}

QCoro::Task<void> QuelmSettingsStore::setSubagentEnabled(QString id, bool enabled) {
    return runLibraryAction(LibraryKind::Subagents, std::move(id), enabled);
}

QCoro::Task<void> QuelmSettingsStore::deleteSubagent(QString id) {
    return runLibraryAction(LibraryKind::Subagents, std::move(id), std::nullopt);
}

QCoro::Task<void> QuelmSettingsStore::disconnect(IntegrationProvider provider) {
    const Ticket t = beginAction();
    QPointer<QuelmSettingsStore> self(this);
    std::exception_ptr failure;
    try {
        // Captured, because awaiting inside the handler is not allowed.
        co_await AgentEndpoints::disconnectIntegration(api(), provider);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // A failed disconnect leaves the statuses as they were.
    if (failure) {
        failActionWith(t, failure);
        co_return;
    }
    std::optional<IntegrationStatus> status;
    try {
        status = co_await AgentEndpoints::fetchIntegrationStatus(api(), provider);
    } catch (const std::exception&) {
        // Reported by nothing: the provider shows as not connected below.
    }
    // After a reset the ticket is stale, and the cleared map is left alone.
    if (!self || !isCurrent(t)) {
        co_return;
    }
    // Only this provider's entry changes; the others keep their statuses.
    if (status) {
        m_integrations.insert(provider, *status);
        emit integrationsChanged();
    } else if (m_integrations.remove(provider) > 0) {
        // The connection was just removed; an old "connected" entry would contradict that.
        emit integrationsChanged();
    }
}

QCoro::Task<void> QuelmSettingsStore::selectModel(QString id, ModelOption::Engine engine,
                                                  std::optional<QString> workspaceSlug) {
    // Pre-increment: the first call gets 1, and m_latestSelection always holds the newest call's
    // number.
    const quint64 mine = ++m_latestSelection;
    // Captured now, so a reset while this choice waits or runs voids it.
    const Ticket t = ticket();
    QPointer<QuelmSettingsStore> self(this);
    // Clears both notices at once, so the screen drops the previous outcome as soon as a new
    // choice is made.
    setActionError(std::nullopt);
    setSavedNotice(std::nullopt);
    // One choice at a time, so the service sees them in the order they were made.
    while (m_selecting) {
        // Every waiter resumes on the same emission, and the loop sends back any that find another
        // choice already running.
        co_await qCoro(this, &QuelmSettingsStore::selectionFinished);
        if (!self) {
            co_return;
        }
    }
    // For example, choices 1, 2 and 3 are made while another runs. When it finishes, 1 and 2 see 3
    // as latest and return, and only 3 runs.
    if (mine != m_latestSelection || !isCurrent(t)) {
        co_return;
    }
    // Set before the first await, so a choice made meanwhile waits.
    m_selecting = true;
    std::optional<AppSettings> result;
    std::exception_ptr failure;
    try {
        if (engine == ModelOption::Engine::codex) {
            result = co_await AgentEndpoints::updateSettings(api(), QStringLiteral("codex"), id);
        } else {
            // With no settings loaded yet, the provider is assumed to be claude, and no switch
            // request is sent.
            const QString provider = m_settings ? m_settings->provider.value_or(QStringLiteral("claude"))
                                                : QStringLiteral("claude");
            if (provider != QLatin1String("claude")) {
                // Its answer is ignored, since the settings are fetched again below.
                co_await AgentEndpoints::updateSettings(api(), QStringLiteral("claude"), std::nullopt);
            }
            // The claude engine's model belongs to a workspace: without one, the choice comes
            // down to the engine, and the settings say which model that engine answers with.
            if (workspaceSlug) {
                co_await AgentEndpoints::setWorkspaceModel(api(), *workspaceSlug, id);
            }
            // The refetch reflects both the provider switch and the workspace model.
            result = co_await api()->get<AppSettings>(kSettingsPath);
        }
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // Cleared before selectionFinished fires, so the next waiter finds it false, even after a
    // failure.
    m_selecting = false;
    if (isCurrent(t)) {
        if (result) {
            // Written even when a later choice overtook this one, since it is what the service now
            // holds.
            setSettings(std::move(*result));
        }
        // A later choice owns the notices; this one's outcome is already out of date.
        if (mine == m_latestSelection) {
            if (failure) {
                failActionWith(t, failure);
            } else {
                setSavedNotice(tr("Saved"));
            }
        }
    }
    // Emitted on every finish, stale ticket included, so waiting choices always wake.
    emit selectionFinished();
}

void QuelmSettingsStore::reset() {
    // Comes first, so operations in flight see stale tickets before any field is emptied.
    startNewGeneration();
    m_agentConfig.reset();
    emit agentConfigChanged();
    m_settings.reset();
    emit settingsChanged();
    m_skills.reset();
    emit skillsChanged();
    m_subagents.reset();
    emit subagentsChanged();
    m_tools.reset();
    emit toolsChanged();
    m_integrations.clear();
    emit integrationsChanged();
    clearErrors();
    setSavedNotice(std::nullopt);
    // Signals only when something was marked busy.
    if (!m_libraryBusy.isEmpty()) {
        m_libraryBusy.clear();
        emit libraryBusyChanged();
    }
}

void QuelmSettingsStore::setAgentConfig(AgentConfig value) {
    m_agentConfig = std::move(value);
    emit agentConfigChanged();
}

void QuelmSettingsStore::setSettings(AppSettings value) {
    m_settings = std::move(value);
    emit settingsChanged();
}

void QuelmSettingsStore::setSkills(QList<LibrarySkill> value) {
    m_skills = std::move(value);
    emit skillsChanged();
}

void QuelmSettingsStore::setSubagents(QList<LibrarySubagent> value) {
    m_subagents = std::move(value);
    emit subagentsChanged();
}

void QuelmSettingsStore::setTools(QuelmToolCatalog value) {
    m_tools = std::move(value);
    emit toolsChanged();
}

void QuelmSettingsStore::setIntegrations(IntegrationStatuses value) {
    m_integrations = std::move(value);
    emit integrationsChanged();
}

void QuelmSettingsStore::setSavedNotice(std::optional<QString> value) {
    // For example, clearing an already empty notice emits nothing.
    if (m_savedNotice == value) {
        return;
    }
    m_savedNotice = std::move(value);
    emit savedNoticeChanged();
}

} // namespace quelm
