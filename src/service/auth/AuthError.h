#pragma once

#include "core/errors/Error.h"

namespace quelm {

// The sign-in errors. Callers tell SessionExpired (the service refused the refresh
// token) apart from every other failure. BrowserUnavailable is this computer's failure, not the
// service's: nothing here could open the sign-in page.
class AuthError : public Error {
public:
    enum class Kind { MissingCode, StateMismatch, SessionExpired, Server, BrowserUnavailable };

    explicit AuthError(Kind kind, QString message = {});

    static AuthError missingCode() { return AuthError(Kind::MissingCode); }
    static AuthError stateMismatch() { return AuthError(Kind::StateMismatch); }
    static AuthError sessionExpired() { return AuthError(Kind::SessionExpired); }
    static AuthError server(QString message) { return AuthError(Kind::Server, std::move(message)); }
    static AuthError browserUnavailable() { return AuthError(Kind::BrowserUnavailable); }

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    QString description() const override;

private:
    Kind m_kind;
    QString m_message;
};

// True when e is AuthError::SessionExpired.
bool isSessionExpired(const std::exception& e);

} // namespace quelm
