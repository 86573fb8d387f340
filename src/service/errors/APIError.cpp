/*
 * Turns an HTTP failure status and its raw body into an error whose description shows the status
 * and, when the body is readable, its trimmed text.
 */
#include "service/errors/APIError.h"

#include <QCoreApplication>
#include <QStringDecoder>

namespace quelm {

namespace {
const QString kNoBody = QStringLiteral("<no body>");
}

APIError::APIError(qint64 status, QString body)
    : m_status(status)
    , m_body(std::move(body)) {}

APIError APIError::fromResponse(qint64 status, const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    // A body that is not valid UTF-8 is stored as the placeholder, which description() treats like
    // an empty body and leaves out.
    if (decoder.hasError()) {
        return APIError(status, kNoBody);
    }
    return APIError(status, text.trimmed());
}

QString APIError::description() const {
    if (m_body.isEmpty() || m_body == kNoBody) {
        return QCoreApplication::translate("APIError", "Request failed (HTTP %1)").arg(m_status);
    }
    return QCoreApplication::translate("APIError", "Request failed (HTTP %1): %2")
        .arg(QString::number(m_status), m_body);
}

} // namespace quelm
