// The application's settings on a disk without room: a write that fails leaves the file as it
// was and says so; the text is Qt's own, so earlier files read the same.

#include "service/SettingsFile.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace quelm;

namespace {

// Returns empty bytes when the file cannot be opened, so a missing file compares as empty.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Points Qt's native format and SettingsFile's format at the temporary directory, so both
        // write quelm/quelm.conf there.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(SettingsFile::format(), QSettings::UserScope, m_dir.path());
    }

    // Written and read back in the same text as Qt's own format.
    void sameTextAsQt() {
        const QVariantMap votes{{"m1", "up"}, {"m2", "down"}};
        {
            // The inner scope ends this QSettings object, and its destruction writes the file
            // before the bytes are read back.
            QSettings settings = SettingsFile::open();
            settings.clear();
            settings.setValue("quelm.sidebar.collapsed", true);
            settings.setValue("spotlight.width", 612.5);
            // Values of several kinds put booleans, reals, raw bytes, string lists and maps into
            // the byte comparison.
            settings.setValue("geometry", QByteArray("\x01\x02\xff", 3));
            settings.setValue("quelm.keychain.accounts", QStringList{"refresh_token", "refresh_token@http://x"});
            settings.setValue("feedback/votes", votes);
        }
        const QString path = QDir(m_dir.path()).filePath("quelm/quelm.conf");
        const QByteArray ours = fileBytes(path);
        QVERIFY(!ours.isEmpty());
        // Removed so Qt's own QSettings writes a fresh file instead of merging into the one just
        // read.
        QFile::remove(path);
        {
            // With organisation and application both quelm, Qt writes to the same path that
            // SettingsFile::open() used.
            QSettings qt(QStringLiteral("quelm"), QStringLiteral("quelm"));
            qt.setValue("quelm.sidebar.collapsed", true);
            qt.setValue("spotlight.width", 612.5);
            qt.setValue("geometry", QByteArray("\x01\x02\xff", 3));
            qt.setValue("quelm.keychain.accounts", QStringList{"refresh_token", "refresh_token@http://x"});
            qt.setValue("feedback/votes", votes);
        }
        QCOMPARE(fileBytes(path), ours);

        const QSettings settings = SettingsFile::open();
        QCOMPARE(settings.value("quelm.sidebar.collapsed").toBool(), true);
        QCOMPARE(settings.value("spotlight.width").toDouble(), 612.5);
        QCOMPARE(settings.value("geometry").toByteArray(), QByteArray("\x01\x02\xff", 3));
        QCOMPARE(settings.value("quelm.keychain.accounts").toStringList(),
                 (QStringList{"refresh_token", "refresh_token@http://x"}));
        QCOMPARE(settings.value("feedback/votes").toMap(), votes);
    }

    void fullDiskKeepsTheFile_data() {
        QTest::addColumn<qint64>("spare");
        QTest::addColumn<int>("length");
        QTest::newRow("no room") << qint64(0) << 100;
        QTest::newRow("room for a part, written at once") << qint64(8192) << 40'000;
        QTest::newRow("room for a part, written on commit") << qint64(4096) << 10'000;
    }
    void fullDiskKeepsTheFile() {
        QFETCH(qint64, spare);
        QFETCH(int, length);
        test::FullDisk disk;
        QString why;
        if (!disk.mount(&why)) {
            QSKIP(qPrintable(why));
        }
        QSettings::setPath(SettingsFile::format(), QSettings::UserScope, disk.path());
        // Restores the temporary directory even when a failed check returns early, so later tests
        // do not write to the full disk.
        const auto restore = qScopeGuard(
            [&] { QSettings::setPath(SettingsFile::format(), QSettings::UserScope, m_dir.path()); });
        const QString path = QDir(disk.path()).filePath("quelm/quelm.conf");
        {
            QSettings settings = SettingsFile::open();
            settings.setValue("quelm.sidebar.collapsed", true);
            // A 3000-character note gives the file some size before the disk is filled.
            settings.setValue("note", QString(3000, QLatin1Char('n')));
            settings.sync();
            QCOMPARE(settings.status(), QSettings::NoError);
        }
        const QByteArray before = fileBytes(path);
        QVERIFY(before.contains("collapsed=true"));

        // Only spare bytes stay free, and each row then writes a note of length characters that
        // cannot fit.
        QVERIFY(disk.fill(spare));
        {
            QSettings settings = SettingsFile::open();
            settings.setValue("note", QString(length, QLatin1Char('m')));
            settings.sync();
            // The failed sync must report AccessError instead of passing silently.
            QCOMPARE(settings.status(), QSettings::AccessError);
        }
        QCOMPARE(fileBytes(path), before);
        // quelm.conf must be the only file left, with no partial temporary file beside it.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{"quelm.conf"});

        // Once room is restored a small write succeeds, so the earlier failure has not left the
        // settings unable to write.
        disk.unfill();
        QSettings settings = SettingsFile::open();
        settings.setValue("note", QStringLiteral("fits"));
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
        QVERIFY(fileBytes(path).contains("note=fits"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
