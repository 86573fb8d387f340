#pragma once

#include "core/errors/Error.h"

#include <QString>

namespace quelm {

// A chat request answered with any status other than 200 (after the one retry on 401).
// body is the start of the response body as read, trimmed, or "<no body>" when it is not UTF-8.
class ChatHTTPError : public Error {
public:
    ChatHTTPError(int status, QString body);

    int status() const { return m_status; }
    QString body() const { return m_body; }
    // "Chat request failed (HTTP <status>): <body>"; the ": " stays when the body is empty.
    QString description() const override;

private:
    int m_status;
    QString m_body;
};

} // namespace quelm
