#pragma once

#include <QString>

namespace quelm {

// The proof key of the authorization-code sign-in (S256). The sign-in client also uses a
// second verifier as its OAuth state value.
namespace PKCE {

// 64 bytes from the system's secure random source, base64url without padding: 86 characters.
QString makeCodeVerifier();

// base64url (no padding) of the SHA-256 of the verifier's own ASCII text: 43 characters.
QString codeChallenge(const QString& verifier);

} // namespace PKCE

} // namespace quelm
