#pragma once

#include "core/errors/Error.h"

#include <QByteArray>
#include <QString>

namespace quelm {

// A REST answer whose status the request layer refuses.
class APIError : public Error {
public:
    // The most characters of a body kept: an error page of a megabyte says nothing more to the
    // user than its start, and every place that shows the description would lay it all out.
    static constexpr qsizetype kMaxBodyLength = 4096;

    // The body is kept up to kMaxBodyLength characters, an ellipsis in place of the rest.
    APIError(qint64 status, QString body);

    // The error for an answer: its body as UTF-8 trimmed at both ends, or "<no body>"
    // when the bytes are not valid UTF-8.
    static APIError fromResponse(qint64 status, const QByteArray& bytes);

    qint64 status() const { return m_status; }
    QString body() const { return m_body; }
    QString description() const override;

private:
    qint64 m_status;
    QString m_body;
};

} // namespace quelm
