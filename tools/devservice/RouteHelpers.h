#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace quelm::dev {

// A JSON body (object or array) with its status.
void sendJson(httplib::Response& res, int status, const QJsonValue& value);
// {"error": message} with its status.
void sendError(httplib::Response& res, int status, const QString& message);

// A request body that is one JSON object; nothing for anything else.
std::optional<QJsonObject> parseObject(const std::string& body);

// The path segments of the raw request target, each percent-decoded on its own, so an id holding
// an encoded "/" stays one segment (req.path has already decoded it).
QStringList rawSegments(const httplib::Request& req);
// The last segment of the raw target, decoded the same way (empty when the target ends in "/").
QString lastRawSegment(const httplib::Request& req);

} // namespace quelm::dev
