/*
 * Keeps a failed chat request's HTTP status and body text, and turns them into a translated
 * message.
 */
#include "conversation/ChatHTTPError.h"

#include <QCoreApplication>

namespace quelm {

ChatHTTPError::ChatHTTPError(int status, QString body)
    : m_status(status)
    , m_body(std::move(body)) {}

QString ChatHTTPError::description() const {
    return QCoreApplication::translate("ChatHTTPError", "Chat request failed (HTTP %1): %2")
        .arg(QString::number(m_status), m_body);
}

} // namespace quelm
