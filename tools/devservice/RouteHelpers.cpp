/*
 * Shared helpers for the service's HTTP handlers: they write JSON or error bodies into an httplib
 * response, read a request body as one JSON object, and split the raw request target into
 * percent-decoded path segments. rawPath drops the query string, and both segment helpers work
 * from it rather than from the already-decoded path.
 */
#include "devservice/RouteHelpers.h"

#include <httplib.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace quelm::dev {

namespace {

// Everything from the first '?' on is dropped, so '/v1/workspaces/acme?limit=5' gives
// '/v1/workspaces/acme'.
QByteArray rawPath(const httplib::Request& req) {
    std::string target = req.target;
    if (const auto query = target.find('?'); query != std::string::npos) {
        target.resize(query);
    }
    return QByteArray::fromStdString(target);
}

} // namespace

void sendJson(httplib::Response& res, int status, const QJsonValue& value) {
    res.status = status;
    // Any value that is not an array goes through toObject, so a scalar value is sent as an empty
    // object.
    const QByteArray body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                            : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    res.set_content(body.toStdString(), "application/json");
}

void sendError(httplib::Response& res, int status, const QString& message) {
    sendJson(res, status, QJsonObject{{"error", message}});
}

std::optional<QJsonObject> parseObject(const std::string& body) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(body), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::nullopt;
    }
    return doc.object();
}

QStringList rawSegments(const httplib::Request& req) {
    QStringList segments;
    for (const QByteArray& piece : rawPath(req).split('/')) {
        // Empty pieces from a leading, doubled or trailing '/' are skipped, so
        // '/v1/workspaces/a%2Fb/' gives v1, workspaces and a/b.
        if (!piece.isEmpty()) {
            segments.append(QString::fromUtf8(QByteArray::fromPercentEncoding(piece)));
        }
    }
    return segments;
}

QString lastRawSegment(const httplib::Request& req) {
    const QByteArray path = rawPath(req);
    // When the path has no '/', lastIndexOf gives -1 and mid(0) takes the whole path.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(path.mid(path.lastIndexOf('/') + 1)));
}

} // namespace quelm::dev
