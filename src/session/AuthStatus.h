#pragma once

#include "service/records/Me.h"

#include <QString>

#include <optional>

namespace quelm {

// Where the sign-in stands: starting up, signed out, signing in through the browser, signed in
// (with who), or failed (with why). Screens read it; only the session writes it.
struct AuthStatus {
    enum class Kind { Bootstrapping, LoggedOut, Authenticating, LoggedIn, Error };

    Kind kind = Kind::Bootstrapping;
    std::optional<Me> me; // LoggedIn
    QString message;      // Error

    static AuthStatus bootstrapping() { return {}; }
    static AuthStatus loggedOut() { return {Kind::LoggedOut, std::nullopt, {}}; }
    static AuthStatus authenticating() { return {Kind::Authenticating, std::nullopt, {}}; }
    static AuthStatus loggedIn(Me me) { return {Kind::LoggedIn, std::move(me), {}}; }
    static AuthStatus error(QString message) { return {Kind::Error, std::nullopt, std::move(message)}; }

    bool isLoggedIn() const { return kind == Kind::LoggedIn; }
};

} // namespace quelm
