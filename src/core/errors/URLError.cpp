/*
 * Turns a URLError code into translated text for display. The detail given at construction appears
 * only for Code::Other.
 */
#include "core/errors/URLError.h"

#include <QCoreApplication>

namespace quelm {

URLError::URLError(Code code, QString detail)
    : m_code(code)
    , m_detail(std::move(detail)) {}

QString URLError::description() const {
    switch (m_code) {
    // Each named code ignores the detail, so two errors with the same code read alike whatever
    // detail they carry.
    case Code::BadURL:
        return QCoreApplication::translate("URLError", "The request URL is not valid.");
    case Code::BadServerResponse:
        return QCoreApplication::translate("URLError",
                                           "The server returned a response that could not be used.");
    case Code::TimedOut:
        return QCoreApplication::translate("URLError", "The request timed out.");
    case Code::Cancelled:
        return QCoreApplication::translate("URLError", "The request was cancelled.");
    case Code::CannotConnect:
        return QCoreApplication::translate("URLError", "Could not connect to the server.");
    case Code::NetworkConnectionLost:
        return QCoreApplication::translate("URLError", "The network connection was lost.");
    case Code::Other:
        break;
    }
    // Code::Other lands here; when its detail is empty, a generic sentence is shown.
    if (m_detail.isEmpty()) {
        return QCoreApplication::translate("URLError", "The request failed.");
    }
    return m_detail;
}

} // namespace quelm
