/*
 * Gives a test a tmpfs of a fixed size in a mount namespace of its own and fills it with zeros so
 * that writes there fail for want of space. mount must succeed before fill and unfill, which work
 * in the mount point it records, and the destructor detaches that mount. fill first reserves
 * `spare` bytes in a side file, then fills the rest, then deletes the side file so about that much
 * room stays free.
 */
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace quelm::test {

namespace {

const char* const kFillName = ".fill";
const char* const kSpareName = ".spare";

// Writes zeros until the file system refuses (or `limit` bytes, when not negative).
bool writeZeros(const QString& path, qint64 limit) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    static const char zeros[64 * 1024] = {};
    qint64 written = 0;
    while (limit < 0 || written < limit) {
        // With a limit, the last chunk shrinks to what is left: a limit of 100000 writes 65536
        // bytes, then 34464.
        const size_t chunk = limit < 0 ? sizeof zeros : size_t(qMin<qint64>(sizeof zeros, limit - written));
        const ssize_t n = ::write(fd, zeros, chunk);
        if (n <= 0) {
            break;
        }
        written += n;
    }
    // errno is read before close can change it. ENOSPC from the last write means the file system
    // ran out of space.
    const bool full = errno == ENOSPC;
    ::close(fd);
    // A limited write succeeds only when every byte landed, and an unlimited one only when it
    // stopped on ENOSPC.
    return limit >= 0 ? written == limit : full;
}

} // namespace

FullDisk::~FullDisk() {
    if (!m_mountPoint.isEmpty()) {
        ::umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
    }
}

bool FullDisk::mount(QString* why, qint64 bytes) {
    if (!m_dir.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    // A namespace of our own: nothing mounted here is seen outside this process and its children,
    // and it goes away with them even if the test dies.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *why = QStringLiteral("cannot mount a small file system here (%1); needs root").arg(strerror(errno));
        return false;
    }
    const QString point = m_dir.filePath(QStringLiteral("full"));
    QDir().mkpath(point);
    // For the default of 4 MiB this gives "size=4194304,mode=0700".
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(point).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        *why = QStringLiteral("cannot mount a small file system here (%1); needs root").arg(strerror(errno));
        return false;
    }
    // This is set only after both mounts succeed, so the destructor detaches only what was
    // mounted.
    m_mountPoint = point;
    return true;
}

bool FullDisk::fill(qint64 spare) {
    const QDir dir(m_mountPoint);
    // The spare file takes its space before the fill does, and removing it afterwards frees
    // exactly that room.
    if (spare > 0 && !writeZeros(dir.filePath(kSpareName), spare)) {
        return false;
    }
    const bool full = writeZeros(dir.filePath(kFillName), -1);
    QFile::remove(dir.filePath(kSpareName));
    return full;
}

void FullDisk::unfill() {
    // Only the fill file needs removing, because fill already deleted the spare file.
    QFile::remove(QDir(m_mountPoint).filePath(kFillName));
}

} // namespace quelm::test
