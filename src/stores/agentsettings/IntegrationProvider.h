#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quelm {

// The outside services a user can connect, in the order the screens list them.
enum class IntegrationProvider { Google, Slack, Linear, Notion, Github, Chatwork, Hubspot, Line, Lark, X };

// "google", "slack", …: the name the integration paths carry.
QString rawValue(IntegrationProvider provider);
std::optional<IntegrationProvider> integrationProviderFromRawValue(const QString& value);
const QList<IntegrationProvider>& allIntegrationProviders();
// The provider's name as the user knows it ("GitHub", "LINE", …).
QString displayName(IntegrationProvider provider);
// The symbol drawn beside the name.
QString symbolName(IntegrationProvider provider);

} // namespace quelm
