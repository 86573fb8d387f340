/*
 * Keeps tokens in a hash and lets tests script KeychainError failures for each operation. read,
 * save and remove consult throwIfScripted before touching the hash, while value and setValue
 * bypass it.
 */
#include "support/MemoryTokenStore.h"

#include "service/auth/KeychainError.h"

namespace quelm::test {

void MemoryTokenStore::throwIfScripted(Operation operation) {
    auto it = m_failures.find(operation);
    if (it == m_failures.end()) {
        return;
    }
    const int status = it->status;
    // A positive count falls by one on each throw and the failure is dropped at zero: with times
    // 2, two calls throw and the third goes through. Because -1 or 0 never counts down here, that
    // failure stays until clearFailures.
    if (it->times > 0 && --it->times == 0) {
        m_failures.erase(it);
    }
    throw KeychainError(status);
}

QCoro::Task<std::optional<QString>> MemoryTokenStore::read(QString account) {
    throwIfScripted(Operation::Read);
    co_return value(account);
}

bool MemoryTokenStore::knownEmpty(const QString& account) const {
    // A scripted failure is the store's answer to come.
    return !m_items.contains(account) && !m_failures.contains(Operation::Read);
}

QCoro::Task<void> MemoryTokenStore::save(QString account, QString value) {
    throwIfScripted(Operation::Save);
    m_items.insert(account, value);
    // Only saves that got past the scripted failures are counted, and setValue is not.
    ++m_saveCount;
    co_return;
}

QCoro::Task<void> MemoryTokenStore::remove(QString account) {
    throwIfScripted(Operation::Remove);
    m_items.remove(account);
    co_return;
}

void MemoryTokenStore::failWith(Operation operation, int status, int times) {
    // Inserting replaces any failure scripted earlier for the same operation.
    m_failures.insert(operation, Failure{status, times});
}

void MemoryTokenStore::clearFailures() {
    m_failures.clear();
}

std::optional<QString> MemoryTokenStore::value(const QString& account) const {
    auto it = m_items.constFind(account);
    if (it == m_items.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void MemoryTokenStore::setValue(const QString& account, const QString& value) {
    m_items.insert(account, value);
}

} // namespace quelm::test
