/*
 * Maps each IntegrationProvider to three strings: the lower-case raw value used in integration
 * paths, the display name and a symbol name. allIntegrationProviders fixes the listing order.
 * integrationProviderFromRawValue reverses rawValue by scanning that list, so a provider left out
 * of the list could never be parsed back.
 */
#include "stores/agentsettings/IntegrationProvider.h"

namespace quelm {

// The switch covers every enumerator. The trailing return runs only for a value outside the enum,
// and it then gives an empty string.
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

// Display names keep each service's own spelling, so they can't be made by capitalising the raw
// value: Github gives "GitHub" and Line gives "LINE".
QString displayName(IntegrationProvider provider) {
    switch (provider) {
    case IntegrationProvider::Google:
        return QStringLiteral("Google");
    case IntegrationProvider::Slack:
        return QStringLiteral("Slack");
    case IntegrationProvider::Linear:
        return QStringLiteral("Linear");
    case IntegrationProvider::Notion:
        return QStringLiteral("Notion");
    case IntegrationProvider::Github:
        return QStringLiteral("GitHub");
    case IntegrationProvider::Chatwork:
        return QStringLiteral("Chatwork");
    case IntegrationProvider::Hubspot:
        return QStringLiteral("HubSpot");
    case IntegrationProvider::Line:
        return QStringLiteral("LINE");
    case IntegrationProvider::Lark:
        return QStringLiteral("Lark");
    case IntegrationProvider::X:
        return QStringLiteral("X");
    }
    return {};
}

// Gives the symbol identifier for each provider, for example "envelope" for Google. A value
// outside the enum again falls through to an empty string.
QString symbolName(IntegrationProvider provider) {
    switch (provider) {
    case IntegrationProvider::Google:
        return QStringLiteral("envelope");
    case IntegrationProvider::Slack:
        return QStringLiteral("number");
    case IntegrationProvider::Linear:
        return QStringLiteral("line.3.horizontal");
    case IntegrationProvider::Notion:
        return QStringLiteral("doc.text");
    case IntegrationProvider::Github:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case IntegrationProvider::Chatwork:
        return QStringLiteral("bubble.left.and.bubble.right");
    case IntegrationProvider::Hubspot:
        return QStringLiteral("h.circle");
    case IntegrationProvider::Line:
        return QStringLiteral("message");
    case IntegrationProvider::Lark:
        return QStringLiteral("bird");
    case IntegrationProvider::X:
        return QStringLiteral("xmark");
    }
    return {};
}

const QList<IntegrationProvider>& allIntegrationProviders() {
    // A function-local static, built once on the first call and returned by reference. Its order
    // follows the enum's declaration order.
    static const QList<IntegrationProvider> all{
        IntegrationProvider::Google,  IntegrationProvider::Slack,  IntegrationProvider::Linear,
        IntegrationProvider::Notion,  IntegrationProvider::Github, IntegrationProvider::Chatwork,
        IntegrationProvider::Hubspot, IntegrationProvider::Line,   IntegrationProvider::Lark,
        IntegrationProvider::X,
    };
    return all;
}

std::optional<IntegrationProvider> integrationProviderFromRawValue(const QString& value) {
    // A linear search over the ten providers that compares exact, case-sensitive text: "slack"
    // yields Slack, while "Slack" yields nullopt.
    for (const auto provider : allIntegrationProviders()) {
        if (rawValue(provider) == value) {
            return provider;
        }
    }
    return std::nullopt;
}

} // namespace quelm
