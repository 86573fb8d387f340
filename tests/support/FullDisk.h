#pragma once

#include <QString>
#include <QTemporaryDir>

namespace quelm::test {

// A small file system of its own (tmpfs) that a test fills up, to see what a program does when
// a write fails for want of space. Mounted in a mount namespace private to the test process, so
// it vanishes with the process whatever happens; programs the test starts see it too. Needs root
// (or the capability to mount); create it before the process starts any thread that writes there.
class FullDisk {
public:
    FullDisk() = default;
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Mounts a file system of `bytes` bytes; false with the reason when that is not possible here.
    bool mount(QString* why, qint64 bytes = 4 * 1024 * 1024);
    QString path() const { return m_mountPoint; }

    // Takes all space but about `spare` bytes (the file system hands out whole pages).
    bool fill(qint64 spare = 0);
    // Gives the space back.
    void unfill();

private:
    QTemporaryDir m_dir;
    QString m_mountPoint;
};

} // namespace quelm::test
