#pragma once

#include "core/errors/Error.h"

#include <QtGlobal>

namespace quelm {

// The answer stream sent a line longer than the reader accepts. The stream ends with this
// error; the events delivered before it stay valid.
class ChatLineTooLongError : public Error {
public:
    explicit ChatLineTooLongError(qsizetype limitBytes);

    qsizetype limitBytes() const { return m_limit; }
    QString description() const override;

private:
    qsizetype m_limit;
};

} // namespace quelm
