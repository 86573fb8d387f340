/*
 * Checks AttachmentInliner's three entry points: the extension taken from a file name, the fenced
 * Markdown block built from a name and its text, and the read of a chosen file into text or an
 * error message. Reads go through test::runTask and return a result carrying an error, the file
 * name and the text. Each read row writes its bytes over file.txt inside m_dir, a temporary
 * directory that lives as long as the test object.
 */
#include "chat/AttachmentInliner.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quelm;

// Reading a chosen file and the block that the composer appends.
class TestAttachments : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Returns the written file's path, or an empty string when the file cannot be opened; read
    // checks for the empty path before reading. Opening write-only truncates any earlier contents.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return {};
        }
        file.write(bytes);
        return path;
    }

private slots:
    // The rows show the extension as the lower-cased text after the last dot once trailing dots
    // are dropped: "report." gives "report", "..." gives nothing, and a name without a dot is used
    // whole.
    void extension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upper case") << "notes.TXT"
                                    << "txt";
        QTest::newRow("two dots") << "archive.tar.gz"
                                  << "gz";
        QTest::newRow("no dot") << "Makefile"
                                << "makefile";
        QTest::newRow("leading dot") << ".env"
                                     << "env";
        QTest::newRow("trailing dot") << "report."
                                      << "report";
        QTest::newRow("only dots") << "..."
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void extension() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(AttachmentInliner::extension(name), expected);
    }

    void block_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("example") << "config.yml"
                                 << "a: 1"
                                 << "\n\n```yml attachment=config.yml\na: 1\n```\n";
        // A line feed always follows the text: an empty file is one empty content line, and a
        // file's own last line feed leaves an empty line before the closing fence.
        QTest::newRow("empty file") << "empty.txt"
                                    << ""
                                    << "\n\n```txt attachment=empty.txt\n\n```\n";
        QTest::newRow("ends with a line feed") << "a.md"
                                               << "x\n"
                                               << "\n\n```md attachment=a.md\nx\n\n```\n";
        QTest::newRow("ends with CRLF") << "a.txt"
                                        << "x\r\n"
                                        << "\n\n```txt attachment=a.txt\nx\r\n\n```\n";
        QTest::newRow("ends with an empty line") << "a.txt"
                                                 << "x\n\n"
                                                 << "\n\n```txt attachment=a.txt\nx\n\n\n```\n";
        // The fence is one backtick longer than the longest backtick run in the text, so a run of
        // five gives a six-backtick fence.
        QTest::newRow("fence outgrows backtick runs")
            << "r.md"
            << "see\n```js\nx\n```\nand ````` five"
            << "\n\n``````md attachment=r.md\nsee\n```js\nx\n```\nand ````` five\n``````\n";
        // A backtick, line feed, tab or carriage return in the name each becomes an underscore in
        // the attachment attribute, so "x\t\ry.log" becomes "x__y.log"; the extension still comes
        // out as expected.
        QTest::newRow("backtick and line break in name") << "a`b\nc.txt"
                                                         << "t"
                                                         << "\n\n```txt attachment=a_b_c.txt\nt\n```\n";
        QTest::newRow("tab and carriage return in name") << "x\t\ry.log"
                                                         << "t"
                                                         << "\n\n```log attachment=x__y.log\nt\n```\n";
    }
    void block() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(AttachmentInliner::block(name, text), expected);
    }

    void read_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // The limit is 256000 bytes: exactly that many reads, one more is refused, and the message
        // gives the size in thousands of bytes, so 256001 shows as 256 KB and 1000000 as 1000 KB.
        QTest::newRow("limit accepted") << QByteArray(256000, 'a') << QString();
        QTest::newRow("limit + 1 refused") << QByteArray(256001, 'a')
                                           << "File is too large (256 KB). Inline attachments are limited "
                                              "to 250 KB.";
        QTest::newRow("a million bytes") << QByteArray(1000000, 'a')
                                         << "File is too large (1000 KB). Inline attachments are limited to "
                                            "250 KB.";
        // Bytes that are not valid UTF-8 are refused as non-text, while valid multi-byte UTF-8 and
        // an empty file both read without error.
        QTest::newRow("invalid UTF-8")
            << QByteArray("ab\xff\xfe", 4) << "Only text-based files are supported right now.";
        QTest::newRow("UTF-8 text") << QByteArray("gr\xc3\xbc\xc3\x9f") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void read() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const QString path = write(QStringLiteral("file.txt"), bytes);
        QVERIFY(!path.isEmpty());
        const auto result = test::runTask(AttachmentInliner::read(path));
        QCOMPARE(result.error, error);
        // The file name is reported whether or not the read fails.
        QCOMPARE(result.fileName, QStringLiteral("file.txt"));
        // The text is compared only on success, against the bytes decoded as UTF-8.
        if (error.isEmpty()) {
            QCOMPARE(result.text, QString::fromUtf8(bytes));
        }
    }

    // A directory, a missing path and a device all end with the same generic error; the device row
    // uses /dev/zero, which never reaches end of file.
    void notARegularFile_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("directory") << m_dir.path();
        QTest::newRow("missing") << m_dir.filePath(QStringLiteral("nope.txt"));
        QTest::newRow("device") << "/dev/zero";
    }
    void notARegularFile() {
        QFETCH(QString, path);
        const auto result = test::runTask(AttachmentInliner::read(path));
        QCOMPARE(result.error, QStringLiteral("Couldn't read the file."));
    }
};

// QTEST_GUILESS_MAIN starts a non-GUI application, enough here since these tests touch only files
// and strings.
QTEST_GUILESS_MAIN(TestAttachments)
#include "tst_attachments.moc"
