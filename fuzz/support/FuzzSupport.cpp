/*
 * Shared helpers for the fuzz targets: report a broken property by aborting, create the Qt
 * application once per process, cut an input into parts at a separator line, and show bytes
 * readably in failure messages.
 */
#include "support/FuzzSupport.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace quelm::fuzz {

namespace {
// Kept at namespace scope because Qt requires argc and argv to outlive the application object.
int argc = 1;
char programName[] = "quelm-fuzz";
char* argv[] = {programName, nullptr};
} // namespace

void fail(const char* property, const QString& detail) {
    std::fprintf(stderr, "\n*** property broken: %s\n%s\n", property, detail.toUtf8().constData());
    std::fflush(stderr);
    // Aborting makes libFuzzer record a crash and keep the input that caused it.
    std::abort();
}

void ensureGuiApplication() {
    if (QCoreApplication::instance()) {
        return;
    }
    // Set before the application is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Deliberately leaked: libFuzzer leaves through exit(), and Qt's teardown after that is not
    // what is under test.
    new QApplication(argc, argv);
}

void ensureCoreApplication() {
    if (QCoreApplication::instance()) {
        return;
    }
    new QCoreApplication(argc, argv);
}

QList<QByteArray> splitInput(const std::uint8_t* data, std::size_t size, int parts) {
    const QByteArray all(reinterpret_cast<const char*>(data), qsizetype(size));
    // A separator that seeds can write by hand and that mutations rarely destroy by accident.
    static const QByteArray separator("\n--8<--\n");
    QList<QByteArray> result;
    qsizetype from = 0;
    // With parts = 3, "a\n--8<--\nb" gives "a", "b" and an empty part; separators past the second
    // stay inside the last part.
    for (int i = 0; i + 1 < parts; ++i) {
        const qsizetype at = all.indexOf(separator, from);
        if (at < 0) {
            break;
        }
        result.append(all.mid(from, at - from));
        from = at + separator.size();
    }
    result.append(all.mid(from));
    while (result.size() < parts) {
        result.append(QByteArray());
    }
    return result;
}

QString show(const QByteArray& bytes) {
    const QByteArray head = bytes.left(400);
    // '%' is not in the list, so it is escaped too; every escape in the output is therefore
    // unambiguous, while control and non-ASCII bytes show as %XX.
    QString text = QString::fromLatin1(head.toPercentEncoding(" !\"#$&'()*+,-./:;<=>?@[]^_`{|}~"));
    if (bytes.size() > head.size()) {
        text += QStringLiteral("… (%1 bytes)").arg(bytes.size());
    }
    return text;
}

} // namespace quelm::fuzz
