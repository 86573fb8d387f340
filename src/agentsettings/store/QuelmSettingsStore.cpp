/*
 * Implements the settings store's reset and its saved notice.
 */
#include "agentsettings/store/QuelmSettingsStore.h"

namespace quelm {

QuelmSettingsStore::QuelmSettingsStore(APIClient* api, QObject* parent)
    : ActionStore(api, parent) {}

void QuelmSettingsStore::reset() {
    startNewGeneration();
    m_agentConfig.reset();
    // Each change signal fires even when the value was already empty, so listeners always hear of
    // a reset.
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
}

void QuelmSettingsStore::setSavedNotice(std::optional<QString> value) {
    // Equal values emit nothing, so setting the same notice twice raises savedNoticeChanged once.
    if (m_savedNotice == value) {
        return;
    }
    m_savedNotice = std::move(value);
    emit savedNoticeChanged();
}

} // namespace quelm
