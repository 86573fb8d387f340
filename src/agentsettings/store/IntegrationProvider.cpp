/*
 * Maps each integration provider to its lowercase string and back. The reverse lookup walks
 * allIntegrationProviders and compares against rawValue, so a provider converts both ways only
 * when it is in that list and in the switch. All ten are in both.
 */
#include "agentsettings/store/IntegrationProvider.h"

namespace quelm {

QString rawValue(IntegrationProvider provider) {
    switch (provider) {
    case IntegrationProvider::Google:
        return QStringLiteral("google");
    case IntegrationProvider::Slack:
        return QStringLiteral("slack");
    case IntegrationProvider::Linear:
        return QStringLiteral("linear");
    case IntegrationProvider::Notion:
        return QStringLiteral("notion");
    case IntegrationProvider::Github:
        return QStringLiteral("github");
    case IntegrationProvider::Chatwork:
        return QStringLiteral("chatwork");
    case IntegrationProvider::Hubspot:
        return QStringLiteral("hubspot");
    case IntegrationProvider::Line:
        return QStringLiteral("line");
    case IntegrationProvider::Lark:
        return QStringLiteral("lark");
    case IntegrationProvider::X:
        return QStringLiteral("x");
    }
    return {};
}

const QList<IntegrationProvider>& allIntegrationProviders() {
    // A function-local static: built once, on the first call, and shared by later calls.
    static const QList<IntegrationProvider> all{
        IntegrationProvider::Google,  IntegrationProvider::Slack,  IntegrationProvider::Linear,
        IntegrationProvider::Notion,  IntegrationProvider::Github, IntegrationProvider::Chatwork,
        IntegrationProvider::Hubspot, IntegrationProvider::Line,   IntegrationProvider::Lark,
        IntegrationProvider::X,
    };
    return all;
}

std::optional<IntegrationProvider> integrationProviderFromRawValue(const QString& value) {
    for (const auto provider : allIntegrationProviders()) {
        // Exact comparison: "slack" gives Slack, while "Slack" or an unknown string gives nullopt.
        if (rawValue(provider) == value) {
            return provider;
        }
    }
    return std::nullopt;
}

} // namespace quelm
