/*
 * Declares the store behind the agent settings and integrations screens. It holds one optional
 * value per loaded piece (agent configuration, model settings, library skills and subagents, tool
 * catalogue), plus the integration statuses and a saved notice. Each is a Qt property with its own
 * change signal. Readers get copies through the getters and listen to the signals. reset puts
 * every value back to nullopt or empty and emits every signal.
 */
#pragma once

#include "agentsettings/store/AgentConfig.h"
#include "agentsettings/store/AppSettings.h"
#include "agentsettings/store/IntegrationProvider.h"
#include "agentsettings/store/IntegrationStatus.h"
#include "agentsettings/store/LibrarySkill.h"
#include "agentsettings/store/LibrarySubagent.h"
#include "agentsettings/store/QuelmToolCatalog.h"
#include "service/Store.h"

#include <QList>
#include <QMap>

#include <optional>

namespace quelm {

using IntegrationStatuses = QMap<IntegrationProvider, IntegrationStatus>;

// What the agent configuration and integrations screens show.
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
    explicit QuelmSettingsStore(APIClient* api, QObject* parent = nullptr);

    // A nullopt value means none has been set since construction or the last reset; the tools view
    // treats it as not loaded yet.
    std::optional<AgentConfig> agentConfig() const { return m_agentConfig; }
    std::optional<AppSettings> settings() const { return m_settings; }
    std::optional<QList<LibrarySkill>> skills() const { return m_skills; }
    std::optional<QList<LibrarySubagent>> subagents() const { return m_subagents; }
    std::optional<QuelmToolCatalog> tools() const { return m_tools; }
    // A map rather than an optional: no statuses is an empty map.
    IntegrationStatuses integrations() const { return m_integrations; }
    std::optional<QString> savedNotice() const { return m_savedNotice; }

    // Empties every value and text; isLoading keeps its value.
    void reset();

signals:
    void agentConfigChanged();
    void settingsChanged();
    void skillsChanged();
    void subagentsChanged();
    void toolsChanged();
    void integrationsChanged();
    void savedNoticeChanged();

protected:
    // Protected, so only the store and its subclasses set the notice; it signals only on a change.
    void setSavedNotice(std::optional<QString> value);

private:
    std::optional<AgentConfig> m_agentConfig;
    std::optional<AppSettings> m_settings;
    std::optional<QList<LibrarySkill>> m_skills;
    std::optional<QList<LibrarySubagent>> m_subagents;
    std::optional<QuelmToolCatalog> m_tools;
    IntegrationStatuses m_integrations;
    std::optional<QString> m_savedNotice;
};

} // namespace quelm
