// Figures of the console read the same whatever the user's locale: plain digits, "$" with
// two decimals and a point, roles capitalised word by word.

#include "admin/AdminFormat.h"

#include <QLocale>
#include <QTest>

#include <clocale>

using namespace quelm;

class TestAdminFormat : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // A locale that groups thousands and writes a decimal comma, in Qt and in C.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        QCOMPARE(QLocale().toString(1234567), QStringLiteral("1.234.567"));
    }

    void counts_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("growth");
        QTest::newRow("zero") << qint64(0) << "0"
                              << "+0";
        QTest::newRow("millions") << qint64(1234567) << "1234567"
                                  << "+1234567";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "9223372036854775807"
                                 << "+9223372036854775807";
    }
    void counts() {
        QFETCH(qint64, value);
        QFETCH(QString, count);
        QFETCH(QString, growth);
        QCOMPARE(formatCount(value), count);
        QCOMPARE(formatGrowth(value), growth);
    }

    void money_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "$0.00";
        QTest::newRow("rounds up") << 12.3456 << "$12.35";
        QTest::newRow("no grouping") << 1234.5 << "$1234.50";
        QTest::newRow("cents") << 0.07 << "$0.07";
        // Exact binary ties round to the even cent, as C's "%.2f" does.
        QTest::newRow("tie to even, down") << 0.125 << "$0.12";
        QTest::newRow("tie to even, up") << 0.375 << "$0.38";
        QTest::newRow("just above a tie") << 0.1251 << "$0.13";
    }
    void money() {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(formatUsd(amount), text);
    }

    void roles_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("shown");
        QTest::newRow("owner") << "owner"
                               << "Owner";
        QTest::newRow("upper case") << "ADMIN"
                                    << "Admin";
        QTest::newRow("two words") << "billing manager"
                                   << "Billing Manager";
        QTest::newRow("empty") << ""
                               << "";
        // Read the same as on the workspace screens.
        QTest::newRow("hyphenated") << "co-owner"
                                    << "Co-Owner";
    }
    void roles() {
        QFETCH(QString, role);
        QFETCH(QString, shown);
        QCOMPARE(capitalizedRole(role), shown);
    }
};

QTEST_GUILESS_MAIN(TestAdminFormat)
#include "tst_adminformat.moc"
