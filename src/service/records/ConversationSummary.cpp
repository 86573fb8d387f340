/*
 * Decodes one conversation row. title and summary may be missing or null, while id, channel,
 * messageCount and createdAt are required and throw DecodingError when absent, null or mistyped.
 */
#include "service/records/ConversationSummary.h"

namespace quelm {

ConversationSummary ConversationSummary::decode(const JSONReader& json) {
    ConversationSummary c;
    c.id = json.string(QStringLiteral("id"));
    c.channel = json.string(QStringLiteral("channel"));
    c.title = json.optionalString(QStringLiteral("title"));
    c.summary = json.optionalString(QStringLiteral("summary"));
    c.messageCount = json.integer(QStringLiteral("messageCount"));
    c.createdAt = json.string(QStringLiteral("createdAt"));
    return c;
}

} // namespace quelm
