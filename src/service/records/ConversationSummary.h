#pragma once

#include "service/json/JSONReader.h"

#include <QString>

#include <optional>

namespace quelm {

// One row of the conversation list; identified by id.
struct ConversationSummary {
    QString id;
    QString channel;
    std::optional<QString> title;
    std::optional<QString> summary;
    qint64 messageCount = 0;
    QString createdAt; // ISO-8601 text, formatted only for display

    static ConversationSummary decode(const JSONReader& json);
    bool operator==(const ConversationSummary&) const = default;
};

} // namespace quelm
