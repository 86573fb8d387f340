/*
 * Declares the listener's two failure kinds, with a factory for each and equality by kind alone.
 */
#pragma once

#include "core/errors/Error.h"

namespace quelm {

// Failures of the loopback redirect listener.
class LoopbackError : public Error {
public:
    enum class Kind { NoPort, TimedOut };

    explicit LoopbackError(Kind kind);

    static LoopbackError noPort() { return LoopbackError(Kind::NoPort); }
    static LoopbackError timedOut() { return LoopbackError(Kind::TimedOut); }

    Kind kind() const { return m_kind; }
    QString description() const override;

    // There is no message to compare, so any two timeouts are equal.
    bool operator==(const LoopbackError& other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

} // namespace quelm
