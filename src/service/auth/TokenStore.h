#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quelm {

// One secret text per account name. The keychain implements it for the application;
// tests use an in-memory store. Every operation throws KeychainError when the store
// itself fails (a locked keyring among them); reading an item that does not exist gives nullopt.
class TokenStore {
public:
    virtual ~TokenStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString account) = 0;
    // Replaces the item's value, or creates the item.
    virtual QCoro::Task<void> save(QString account, QString value) = 0;
    // Removing an item that does not exist is not a failure.
    virtual QCoro::Task<void> remove(QString account) = 0;
    // True when the store knows without asking that it holds nothing for `account`; then
    // read() gives nullopt at once. False when it cannot tell.
    virtual bool knownEmpty(const QString& /*account*/) const { return false; }
};

} // namespace quelm
