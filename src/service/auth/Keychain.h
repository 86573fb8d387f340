#pragma once

#include "service/auth/TokenStore.h"

namespace quelm {

// The system keychain (the Secret Service on Linux) through qtkeychain, under the
// application id. qtkeychain's insecure fallback, which would write the secret in clear
// to a settings file, is never enabled.
class Keychain : public TokenStore {
public:
    static QString serviceName();

    QCoro::Task<std::optional<QString>> read(QString account) override;
    QCoro::Task<void> save(QString account, QString value) override;
    QCoro::Task<void> remove(QString account) override;
    bool knownEmpty(const QString& account) const override;
};

} // namespace quelm
