/*
 * Builds Tokens through the reader's required accessors, which throw DecodingError on any missing,
 * null or mistyped key.
 */
#include "service/auth/Tokens.h"

namespace quelm {

Tokens Tokens::decode(const JSONReader& json) {
    Tokens t;
    t.accessToken = json.string(QStringLiteral("accessToken"));
    t.tokenType = json.string(QStringLiteral("tokenType"));
    t.expiresIn = json.integer(QStringLiteral("expiresIn"));
    t.refreshToken = json.string(QStringLiteral("refreshToken"));
    return t;
}

} // namespace quelm
