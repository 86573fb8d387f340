#pragma once

#include <QString>

namespace quelm::test {

// The default keyring of the Secret Service that tests/support/with-secret-service runs, locked
// and unlocked as its owner would. Nothing can prompt for its password there, so reading a locked
// item goes as when the owner dismisses the prompt. False when the service did not do it.
class TestKeyring {
public:
    static bool lock();
    static bool unlock();
    static bool isLocked();

private:
    static QString defaultCollection();
};

} // namespace quelm::test
