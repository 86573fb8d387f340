#include "service/auth/KeychainError.h"

#include <QCoreApplication>

namespace quelm {

KeychainError::KeychainError(int status, QString detail)
    : m_status(status)
    , m_detail(std::move(detail)) {}

QString KeychainError::description() const {
    // The backend's message is a D-Bus error meant for developers, not for the user.
    return QCoreApplication::translate("KeychainError", "The system keychain could not be used (error %1).")
        .arg(m_status);
}

} // namespace quelm
