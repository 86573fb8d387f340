/*
 * Builds HTTP error texts from a status and a body capped in length, decoding the answer bytes
 * strictly as UTF-8.
 */
#include "core/errors/APIError.h"

#include <QCoreApplication>
#include <QStringDecoder>

namespace quelm {

namespace {
const QString kNoBody = QStringLiteral("<no body>");

QString bounded(QString body) {
    if (body.size() <= APIError::kMaxBodyLength) {
        return body;
    }
    // One slot is left for the ellipsis, so the result is kMaxBodyLength long. If the last kept
    // character is a high surrogate, it goes too, so that no half pair remains, giving one less.
    qsizetype cut = APIError::kMaxBodyLength - 1;
    if (body.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    body.truncate(cut);
    body.append(QChar(0x2026));
    return body;
}
} // namespace

APIError::APIError(qint64 status, QString body)
    : m_status(status)
    , m_body(bounded(std::move(body))) {}

APIError APIError::fromResponse(qint64 status, const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return APIError(status, kNoBody);
    }
    return APIError(status, text.trimmed());
}

QString APIError::description() const {
    // kNoBody is matched as well, so undecodable answers show only the status, like empty ones.
    if (m_body.isEmpty() || m_body == kNoBody) {
        return QCoreApplication::translate("APIError", "Request failed (HTTP %1)").arg(m_status);
    }
    return QCoreApplication::translate("APIError", "Request failed (HTTP %1): %2")
        .arg(QString::number(m_status), m_body);
}

} // namespace quelm
