#pragma once

#include "service/json/AnyJSON.h"
#include "service/json/JSONReader.h"

#include <QList>
#include <QString>

#include <optional>

namespace quelm {

// One entry of a workspace's audit log; identified by its integer id. Actions and target
// types are the service's own words and are shown as received.
struct AuditRow {
    qint64 id = 0;
    QString action;
    std::optional<QString> actorEmail;
    std::optional<QString> targetType;
    std::optional<QString> targetId;
    // Keys stay exactly as received.
    std::optional<AnyJSON::Object> metadata;
    std::optional<QString> createdAt;

    static AuditRow decode(const JSONReader& json);
    bool operator==(const AuditRow&) const = default;
};

struct AuditLogResponse {
    QList<AuditRow> entries;

    static AuditLogResponse decode(const JSONReader& json);
};

} // namespace quelm
