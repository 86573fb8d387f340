/*
 * Gives each loopback listener failure a translated sentence for the user.
 */
#include "service/auth/LoopbackError.h"

#include <QCoreApplication>

namespace quelm {

LoopbackError::LoopbackError(Kind kind)
    : m_kind(kind) {}

QString LoopbackError::description() const {
    switch (m_kind) {
    case Kind::NoPort:
        return QCoreApplication::translate("LoopbackError", "Could not open a local callback port.");
    // TimedOut falls through to the sentence after the switch.
    case Kind::TimedOut:
        break;
    }
    return QCoreApplication::translate("LoopbackError", "Timed out waiting for the sign-in redirect.");
}

} // namespace quelm
