#pragma once

#include "service/json/JSONReader.h"

#include <QString>

namespace quelm {

// The token endpoint's answer; all four fields are required.
struct Tokens {
    QString accessToken;
    QString tokenType;
    qint64 expiresIn = 0;
    QString refreshToken;

    static Tokens decode(const JSONReader& json);
};

} // namespace quelm
