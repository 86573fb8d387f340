/*
 * Turns each sign-in error kind into a translated sentence for the user, and lets callers test any
 * exception for an expired session.
 */
#include "service/auth/AuthError.h"

#include <QCoreApplication>

namespace quelm {

AuthError::AuthError(Kind kind, QString message)
    : m_kind(kind)
    , m_message(std::move(message)) {}

QString AuthError::description() const {
    switch (m_kind) {
    case Kind::MissingCode:
        return QCoreApplication::translate("AuthError", "Authorization server returned no code.");
    case Kind::StateMismatch:
        return QCoreApplication::translate("AuthError", "OAuth state mismatch (possible CSRF).");
    case Kind::SessionExpired:
        return QCoreApplication::translate("AuthError", "Your session expired. Please sign in again.");
    case Kind::BrowserUnavailable:
        return QCoreApplication::translate("AuthError", "Could not open the default browser.");
    // Server has no fixed sentence: it falls through to the text after the switch, which quotes
    // the service's message.
    case Kind::Server:
        break;
    }
    return QCoreApplication::translate("AuthError", "Server error: %1").arg(m_message);
}

bool isSessionExpired(const std::exception& e) {
    // Any other exception type, or an AuthError of another kind, gives false.
    const auto* err = dynamic_cast<const AuthError*>(&e);
    return err && err->kind() == AuthError::Kind::SessionExpired;
}

} // namespace quelm
