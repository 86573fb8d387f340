/*
 * Decodes one workspace audit log entry and the response that lists them. Every field goes through
 * JSONReader's typed readers, except metadata, which is read as a raw JSON value and converted
 * through AnyJSON.
 */
#include "stores/workspace/AuditRow.h"

namespace quelm {

AuditRow AuditRow::decode(const JSONReader& json) {
    AuditRow r;
    r.id = json.integer(QStringLiteral("id"));
    r.action = json.string(QStringLiteral("action"));
    r.actorEmail = json.optionalString(QStringLiteral("actorEmail"));
    r.targetType = json.optionalString(QStringLiteral("targetType"));
    r.targetId = json.optionalString(QStringLiteral("targetId"));
    // Without the key, metadata stays nullopt. A value that is not an object is reported through
    // json.fail.
    if (json.has(QStringLiteral("metadata"))) {
        // Read raw: the key conversion is for record fields, not for this map's keys.
        const QJsonValue value = json.value(QStringLiteral("metadata"));
        if (!value.isObject()) {
            json.fail(QStringLiteral("metadata"), QStringLiteral("expected an object"));
        }
        r.metadata = AnyJSON::decode(value).toObject();
    }
    r.createdAt = json.optionalString(QStringLiteral("createdAt"));
    return r;
}

AuditLogResponse AuditLogResponse::decode(const JSONReader& json) {
    // The response holds nothing but the entries list, each decoded by AuditRow::decode.
    return AuditLogResponse{json.list<AuditRow>(QStringLiteral("entries"))};
}

} // namespace quelm
