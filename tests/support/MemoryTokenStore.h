#pragma once

#include "service/auth/TokenStore.h"

#include <QHash>

namespace quelm::test {

// A TokenStore kept in memory. Each operation can be made to fail with a
// given status, once or until cleared, to stand in for a keychain that refuses.
class MemoryTokenStore : public TokenStore {
public:
    enum class Operation { Read, Save, Remove };

    QCoro::Task<std::optional<QString>> read(QString account) override;
    QCoro::Task<void> save(QString account, QString value) override;
    QCoro::Task<void> remove(QString account) override;
    bool knownEmpty(const QString& account) const override;

    // The next `times` calls of `operation` throw KeychainError(status); -1: every call.
    void failWith(Operation operation, int status, int times = 1);
    void clearFailures();

    // Direct access that bypasses the scripted failures.
    std::optional<QString> value(const QString& account) const;
    void setValue(const QString& account, const QString& value);
    int saveCount() const { return m_saveCount; }

private:
    struct Failure {
        int status = 0;
        int times = 0;
    };
    void throwIfScripted(Operation operation);

    QHash<QString, QString> m_items;
    QHash<Operation, Failure> m_failures;
    int m_saveCount = 0;
};

} // namespace quelm::test
