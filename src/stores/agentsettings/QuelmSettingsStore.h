#pragma once

#include "stores/agentsettings/AgentConfig.h"
#include "stores/agentsettings/AgentEndpoints.h"
#include "stores/agentsettings/AppSettings.h"
#include "stores/agentsettings/IntegrationProvider.h"
#include "stores/agentsettings/IntegrationStatus.h"
#include "stores/agentsettings/LibrarySkill.h"
#include "stores/agentsettings/LibrarySubagent.h"
#include "stores/agentsettings/ModelOption.h"
#include "stores/agentsettings/QuelmToolCatalog.h"
#include "core/CancelToken.h"
#include "core/Store.h"

#include <QList>
#include <QMap>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace quelm {

class APIClient;

using IntegrationStatuses = QMap<IntegrationProvider, IntegrationStatus>;

// What the agent configuration and integrations screens show, and every request they make.
// Operations never throw: loads report in loadError, actions and model choices in actionError.
class QuelmSettingsStore : public ActionStore {
    Q_OBJECT
    Q_PROPERTY(std::optional<AgentConfig> agentConfig READ agentConfig NOTIFY agentConfigChanged)
    Q_PROPERTY(std::optional<AppSettings> settings READ settings NOTIFY settingsChanged)
    Q_PROPERTY(std::optional<QList<LibrarySkill>> skills READ skills NOTIFY skillsChanged)
    Q_PROPERTY(std::optional<QList<LibrarySubagent>> subagents READ subagents NOTIFY subagentsChanged)
    Q_PROPERTY(std::optional<QuelmToolCatalog> tools READ tools NOTIFY toolsChanged)
    Q_PROPERTY(IntegrationStatuses integrations READ integrations NOTIFY integrationsChanged)
    Q_PROPERTY(std::optional<QString> savedNotice READ savedNotice NOTIFY savedNoticeChanged)
public:
    using LibraryKind = AgentEndpoints::LibraryKind;

    explicit QuelmSettingsStore(APIClient* api, QObject* parent = nullptr);

    // The client every request of this store goes through.
    APIClient* api() const { return m_api; }

    std::optional<AgentConfig> agentConfig() const { return m_agentConfig; }
    std::optional<AppSettings> settings() const { return m_settings; }
    std::optional<QList<LibrarySkill>> skills() const { return m_skills; }
    std::optional<QList<LibrarySubagent>> subagents() const { return m_subagents; }
    std::optional<QuelmToolCatalog> tools() const { return m_tools; }
    IntegrationStatuses integrations() const { return m_integrations; }
    std::optional<QString> savedNotice() const { return m_savedNotice; }
    // Whether a toggle or delete of this skill or subagent is in flight.
    bool isLibraryItemBusy(LibraryKind kind, const QString& id) const;

    // The configuration and the settings, requested together.
    QCoro::Task<void> load(CancelToken cancel = CancelToken());
    // The skills and the subagents, requested together.
    QCoro::Task<void> loadLibrary(CancelToken cancel = CancelToken());
    QCoro::Task<void> loadTools(CancelToken cancel = CancelToken());
    // The ten providers' statuses one after another; a provider whose request fails gets no
    // entry. Reports nothing; a cancelled pass keeps the statuses held before.
    QCoro::Task<void> loadIntegrations(CancelToken cancel = CancelToken());

    QCoro::Task<void> setSkillEnabled(QString id, bool enabled);
    QCoro::Task<void> deleteSkill(QString id);
    QCoro::Task<void> setSubagentEnabled(QString id, bool enabled);
    QCoro::Task<void> deleteSubagent(QString id);
    QCoro::Task<void> disconnect(IntegrationProvider provider);

    // Makes a model the agent's base model. Choices run one at a time in the order made; a
    // choice overtaken by a later one before it started is dropped, so the last one wins.
    QCoro::Task<void> selectModel(QString id, ModelOption::Engine engine,
                                  std::optional<QString> workspaceSlug);

    // Empties every value and text; isLoading keeps its value. Operations in flight finish
    // without writing anything.
    void reset();

signals:
    void agentConfigChanged();
    void settingsChanged();
    void skillsChanged();
    void subagentsChanged();
    void toolsChanged();
    void integrationsChanged();
    void savedNoticeChanged();
    void libraryBusyChanged();
    void selectionFinished();

private:
    APIClient* m_api;
    // Two requests in flight at once; the first's value is taken first. When the first fails,
    // the second is cancelled and its outcome dropped.
    template <typename A, typename B, typename AssignA, typename AssignB>
    QCoro::Task<void> runPairedLoad(QCoro::Task<A> first, QCoro::Task<B> second, CancelToken secondCancel,
                                    AssignA assignA, AssignB assignB);
    QCoro::Task<void> runLibraryAction(LibraryKind kind, QString id, std::optional<bool> enabled);
    void failLoadWith(Ticket t, std::exception_ptr error);
    void failActionWith(Ticket t, std::exception_ptr error);
    // A token cancelled with `parent` and on its own.
    CancelToken childToken(const CancelToken& parent);

    void setAgentConfig(AgentConfig value);
    void setSettings(AppSettings value);
    void setSkills(QList<LibrarySkill> value);
    void setSubagents(QList<LibrarySubagent> value);
    void setTools(QuelmToolCatalog value);
    void setIntegrations(IntegrationStatuses value);
    void setSavedNotice(std::optional<QString> value);

    std::optional<AgentConfig> m_agentConfig;
    std::optional<AppSettings> m_settings;
    std::optional<QList<LibrarySkill>> m_skills;
    std::optional<QList<LibrarySubagent>> m_subagents;
    std::optional<QuelmToolCatalog> m_tools;
    IntegrationStatuses m_integrations;
    std::optional<QString> m_savedNotice;
    QSet<QString> m_libraryBusy; // "skills/<id>", "subagents/<id>"
    quint64 m_latestSelection = 0;
    bool m_selecting = false;
};

} // namespace quelm
