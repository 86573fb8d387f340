#pragma once

#include "core/errors/Error.h"

namespace quelm {

// A failed operation of the system keychain. `status` is the secret store's error code;
// `detail` keeps the backend's own message (often a D-Bus error) for diagnostics only.
class KeychainError : public Error {
public:
    explicit KeychainError(int status, QString detail = {});

    int status() const { return m_status; }
    QString detail() const { return m_detail; }
    QString description() const override;

private:
    int m_status;
    QString m_detail;
};

} // namespace quelm
