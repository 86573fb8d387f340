#pragma once

#include "stores/agentsettings/AppSettings.h"
#include "stores/agentsettings/IntegrationProvider.h"
#include "stores/agentsettings/IntegrationStatus.h"
#include "core/CancelToken.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quelm {

class APIClient;

// The service's operations of the agent settings, the integrations and the marketplace, over
// the shared client. They live beside the records they return, so the service library needs
// none of them. They keep no state and throw what the request layers throw.
class AgentEndpoints {
public:
    enum class LibraryKind { Skills, Subagents };

    // POST "/v1/marketplace/install" {"catalogId": id}. A refused answer keeps its text exactly
    // as sent (untrimmed), or the empty text when it is not UTF-8.
    static QCoro::Task<void> installBundle(APIClient* api, QString catalogId, CancelToken cancel = {});
    // DELETE "/v1/marketplace/installed/{id}".
    static QCoro::Task<void> uninstallBundle(APIClient* api, QString catalogId, CancelToken cancel = {});
    // PUT "/v1/settings" with "provider" and "codexModel" only when given; the answer is the new settings.
    static QCoro::Task<AppSettings> updateSettings(APIClient* api, std::optional<QString> provider,
                                                   std::optional<QString> codexModel,
                                                   CancelToken cancel = {});
    // PATCH "/v1/admin/workspaces/{slug}" {"model": id}.
    static QCoro::Task<void> setWorkspaceModel(APIClient* api, QString slug, QString modelId,
                                               CancelToken cancel = {});
    // PATCH "/v1/settings/{kind}/{id}" {"enabled": flag}.
    static QCoro::Task<void> setLibraryItemEnabled(APIClient* api, QString id, LibraryKind kind, bool enabled,
                                                   CancelToken cancel = {});
    // DELETE "/v1/settings/{kind}/{id}".
    static QCoro::Task<void> deleteLibraryItem(APIClient* api, QString id, LibraryKind kind,
                                               CancelToken cancel = {});
    // GET "/v1/integrations/{provider}/status" (200-299).
    static QCoro::Task<IntegrationStatus> fetchIntegrationStatus(APIClient* api, IntegrationProvider provider,
                                                                 CancelToken cancel = {});
    // DELETE "/v1/integrations/{provider}/status".
    static QCoro::Task<void> disconnectIntegration(APIClient* api, IntegrationProvider provider,
                                                   CancelToken cancel = {});

    static QString libraryPath(LibraryKind kind);
    static QString integrationStatusPath(IntegrationProvider provider);
};

} // namespace quelm
