#pragma once

#include "core/errors/Error.h"

namespace quelm {

// A JSON answer that is not the expected record: not JSON, a missing required key,
// a null required value or a value of the wrong JSON type.
class DecodingError : public Error {
public:
    explicit DecodingError(QString detail);

    QString detail() const { return m_detail; }
    QString description() const override;

private:
    QString m_detail;
};

} // namespace quelm
