/*
 * Decodes one stored message part. Tool input and output are taken as arbitrary JSON through
 * AnyJSON, and the other fields as text.
 */
#include "service/records/StoredPart.h"

namespace quelm {

namespace {
// Checking has first turns both a missing key and JSON null into nullopt, so AnyJSON::decode only
// ever sees a value that is present and not null.
std::optional<AnyJSON> optionalAny(const JSONReader& json, const QString& field) {
    if (!json.has(field)) {
        return std::nullopt;
    }
    return AnyJSON::decode(json.value(field));
}
} // namespace

StoredPart StoredPart::decode(const JSONReader& json) {
    StoredPart p;
    p.type = json.string(QStringLiteral("type"));
    p.text = json.optionalString(QStringLiteral("text"));
    p.toolName = json.optionalString(QStringLiteral("toolName"));
    p.toolCallId = json.optionalString(QStringLiteral("toolCallId"));
    p.input = optionalAny(json, QStringLiteral("input"));
    p.output = optionalAny(json, QStringLiteral("output"));
    p.errorText = json.optionalString(QStringLiteral("errorText"));
    return p;
}

} // namespace quelm
