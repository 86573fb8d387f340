/*
 * Implements the agent settings, integration and marketplace requests as stateless coroutines over
 * APIClient. Each one builds its path, passing caller-supplied ids and slugs through
 * encodePathSegment, adds a JSON body where needed, and hands off to the client's perform, send,
 * sendJSON or get. installBundle and updateSettings call perform directly and check the status
 * themselves, so a non-2xx answer becomes an APIError. The other methods leave the status check to
 * the client.
 */
#include "stores/agentsettings/AgentEndpoints.h"

#include "stores/agentsettings/LibraryEnabledPatch.h"
#include "service/APIClient.h"
#include "core/errors/APIError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace quelm {

namespace {

// The whole 2xx range counts as success, so a 204 with an empty body passes as well.
bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

// Writes the object without whitespace; an empty QJsonObject gives "{}".
QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// Any kind other than Subagents maps to the skills path.
QString AgentEndpoints::libraryPath(LibraryKind kind) {
    return kind == LibraryKind::Subagents ? QStringLiteral("/v1/settings/subagents")
                                          : QStringLiteral("/v1/settings/skills");
}

QString AgentEndpoints::integrationStatusPath(IntegrationProvider provider) {
    // The raw values are fixed lower-case words: nothing to encode.
    return QStringLiteral("/v1/integrations/") + rawValue(provider) + QStringLiteral("/status");
}

QCoro::Task<void> AgentEndpoints::installBundle(APIClient* api, QString catalogId, CancelToken cancel) {
    // A literal key: the shared encoder would write "catalog_id".
    const QByteArray body = compact(QJsonObject{{QStringLiteral("catalogId"), catalogId}});
    const HTTPResponse response = co_await api->perform(
        QStringLiteral("POST"), QStringLiteral("/v1/marketplace/install"), body, std::nullopt, cancel);
    if (isSuccess(response.status)) {
        co_return;
    }
    // Stateless, so no state from an earlier decode carries over. If the body is not valid UTF-8,
    // hasError is set and the error gets an empty text instead of one with replaced characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(response.body);
    throw APIError(response.status, decoder.hasError() ? QString() : text);
}

QCoro::Task<void> AgentEndpoints::uninstallBundle(APIClient* api, QString catalogId, CancelToken cancel) {
    const QString path =
        QStringLiteral("/v1/marketplace/installed/") + APIClient::encodePathSegment(catalogId);
    co_await api->send(QStringLiteral("DELETE"), path, std::nullopt, cancel);
}

QCoro::Task<AppSettings> AgentEndpoints::updateSettings(APIClient* api, std::optional<QString> provider,
                                                        std::optional<QString> codexModel,
                                                        CancelToken cancel) {
    // Only the arguments that are given become keys. For example, provider "codex" with no
    // codexModel sends {"provider":"codex"}, and with neither argument the PUT still goes out with
    // "{}".
    QJsonObject fields;
    if (provider) {
        fields.insert(QStringLiteral("provider"), *provider);
    }
    if (codexModel) {
        fields.insert(QStringLiteral("codexModel"), *codexModel);
    }
    const HTTPResponse response = co_await api->perform(QStringLiteral("PUT"), QStringLiteral("/v1/settings"),
                                                        compact(fields), std::nullopt, cancel);
    if (!isSuccess(response.status)) {
        // Here the error is built by fromResponse from the status and the raw body, unlike
        // installBundle, which decodes the text itself.
        throw APIError::fromResponse(response.status, response.body);
    }
    co_return sharedJSONDecoder().decode<AppSettings>(response.body);
}

QCoro::Task<void> AgentEndpoints::setWorkspaceModel(APIClient* api, QString slug, QString modelId,
                                                    CancelToken cancel) {
    const QString path = QStringLiteral("/v1/admin/workspaces/") + APIClient::encodePathSegment(slug);
    const QJsonObject fields{{QStringLiteral("model"), modelId}};
    co_await api->sendJSON(QStringLiteral("PATCH"), path, fields, cancel);
}

QCoro::Task<void> AgentEndpoints::setLibraryItemEnabled(APIClient* api, QString id, LibraryKind kind,
                                                        bool enabled, CancelToken cancel) {
    // Builds the skills or subagents base path, then a slash and the encoded id; deleteLibraryItem
    // builds the same path.
    const QString path = libraryPath(kind) + QLatin1Char('/') + APIClient::encodePathSegment(id);
    const LibraryEnabledPatch patch{enabled};
    // The patch's encode gives {"enabled": true} or {"enabled": false}.
    co_await api->sendJSON(QStringLiteral("PATCH"), path, patch, cancel);
}

QCoro::Task<void> AgentEndpoints::deleteLibraryItem(APIClient* api, QString id, LibraryKind kind,
                                                    CancelToken cancel) {
    const QString path = libraryPath(kind) + QLatin1Char('/') + APIClient::encodePathSegment(id);
    co_await api->send(QStringLiteral("DELETE"), path, std::nullopt, cancel);
}

QCoro::Task<IntegrationStatus>
AgentEndpoints::fetchIntegrationStatus(APIClient* api, IntegrationProvider provider, CancelToken cancel) {
    co_return co_await api->get<IntegrationStatus>(integrationStatusPath(provider), cancel);
}

QCoro::Task<void> AgentEndpoints::disconnectIntegration(APIClient* api, IntegrationProvider provider,
                                                        CancelToken cancel) {
    // The status path is also the delete target; for example, Slack gives
    // "/v1/integrations/slack/status".
    co_await api->send(QStringLiteral("DELETE"), integrationStatusPath(provider), std::nullopt, cancel);
}

} // namespace quelm
