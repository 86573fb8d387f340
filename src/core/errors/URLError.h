#pragma once

#include "core/errors/Error.h"

namespace quelm {

// Failures of the URL loading layer itself: bad URL, transport, timeout, cancellation,
// and an answer that is not HTTP.
class URLError : public Error {
public:
    enum class Code {
        BadURL,
        BadServerResponse,
        TimedOut,
        Cancelled,
        CannotConnect,
        NetworkConnectionLost,
        Other
    };

    explicit URLError(Code code, QString detail = {});

    Code code() const { return m_code; }
    QString description() const override;

private:
    Code m_code;
    QString m_detail;
};

} // namespace quelm
