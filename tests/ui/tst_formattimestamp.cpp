/*
 * Checks how formatTimestamp turns an optional ISO 8601 text into the text the interface shows,
 * and that parseISO8601Timestamp keeps milliseconds. A text with a Z or a colon-separated offset
 * becomes the locale's medium date and short time in the local zone, without seconds; an absent
 * value becomes a dash, and any other text comes back exactly as given. The zone and locale are
 * fixed first, because every expected text depends on them.
 */
#include "ui/FormatTimestamp.h"

#include <QLocale>
#include <QTest>

#include <cstdlib>
#include <ctime>
#include <optional>

using namespace quelm;

// Lets the data columns hold std::optional<QString>, so an absent value can be told apart from an
// empty one.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestFormatTimestamp : public QObject {
    Q_OBJECT
private slots:
    // Runs before every other test. The zone must be set and tzset called before any conversion,
    // or 16:07:09+02:00 would not come out as 14:07 UTC, that is "2:07 PM".
    void initTestCase() {
        // Fixed zone and locale so the formatted texts are known.
        qputenv("TZ", "UTC");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void display_data() {
        QTest::addColumn<std::optional<QString>>("input");
        QTest::addColumn<QString>("expected");
        const auto text = [](const char* s) { return std::optional<QString>(QString::fromUtf8(s)); };

        QTest::newRow("absent") << std::optional<QString>() << QStringLiteral("\u2014");
        QTest::newRow("empty stays empty") << text("") << QString();
        QTest::newRow("zulu, no fraction") << text("2024-03-05T14:07:09Z") << "Mar 5, 2024 2:07 PM";
        // Each offset is subtracted back to the same UTC instant: 16:07 at +02:00 and 09:37 at
        // -04:30 both give 14:07.
        QTest::newRow("offset, milliseconds")
            << text("2024-03-05T16:07:09.123+02:00") << "Mar 5, 2024 2:07 PM";
        QTest::newRow("negative offset, micros")
            << text("2024-03-05T09:37:09.123456-04:30") << "Mar 5, 2024 2:07 PM";
        QTest::newRow("zulu, fraction") << text("2024-03-05T14:07:09.5Z") << "Mar 5, 2024 2:07 PM";
        // 00:30 at +01:00 is 23:30 UTC on the day before, so both the day and the year roll back.
        QTest::newRow("offset crosses midnight")
            << text("2024-01-01T00:30:00+01:00") << "Dec 31, 2023 11:30 PM";
        // From here on, each text breaks the strict form: a T separator, seconds, a zone with a
        // colon, digits after a dot, a real calendar day, an hour below 24, and nothing around it.
        // It is returned unchanged rather than guessed.
        QTest::newRow("bare date") << text("2024-03-05") << "2024-03-05";
        QTest::newRow("no zone") << text("2024-03-05T14:07:09") << "2024-03-05T14:07:09";
        QTest::newRow("no zone, fraction") << text("2024-03-05T14:07:09.123") << "2024-03-05T14:07:09.123";
        QTest::newRow("blank separator") << text("2024-03-05 14:07:09Z") << "2024-03-05 14:07:09Z";
        QTest::newRow("no seconds") << text("2024-03-05T14:07Z") << "2024-03-05T14:07Z";
        QTest::newRow("offset without colon")
            << text("2024-03-05T14:07:09+0200") << "2024-03-05T14:07:09+0200";
        QTest::newRow("empty fraction") << text("2024-03-05T14:07:09.Z") << "2024-03-05T14:07:09.Z";
        QTest::newRow("impossible day") << text("2024-02-30T14:07:09Z") << "2024-02-30T14:07:09Z";
        QTest::newRow("hour 24") << text("2024-03-05T24:00:00Z") << "2024-03-05T24:00:00Z";
        QTest::newRow("trailing newline") << text("2024-03-05T14:07:09Z\n") << "2024-03-05T14:07:09Z\n";
        QTest::newRow("leading blank") << text(" 2024-03-05T14:07:09Z") << " 2024-03-05T14:07:09Z";
        QTest::newRow("not a date") << text("yesterday") << "yesterday";
    }
    void display() {
        QFETCH(std::optional<QString>, input);
        QFETCH(QString, expected);
        QCOMPARE(formatTimestamp(input), expected);
    }

    // The medium date drops the long date's weekday together with the locale's own
    // separators around it.
    void mediumDateInOtherLocales_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Arabic comma after the weekday")
            << "ar_EG"
            << QString::fromUtf16(u"\u0665 \u0645\u0627\u0631\u0633 \u0662\u0660\u0662\u0664 "
                                  u"\u0662:\u0660\u0667 \u0645");
        QTest::newRow("Ethiopic comma after the weekday")
            << "ti_ET" << QString::fromUtf16(u"5 \u1218\u130b 2024 2:07 \u12f5.\u1240.");
        QTest::newRow("weekday last, the day's dot stays")
            << "hu_HU" << QString::fromUtf16(u"2024. m\u00e1rc. 5. 14:07");
        QTest::newRow("comma inside the date stays") << "en_US"
                                                     << "Mar 5, 2024 2:07 PM";
    }
    void mediumDateInOtherLocales() {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // The default locale is restored before comparing, because a failing QCOMPARE leaves the
        // function and would otherwise leave this locale in place for later rows.
        QLocale::setDefault(QLocale(locale));
        const QString shown = formatTimestamp(QStringLiteral("2024-03-05T14:07:09Z"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(shown, expected);
    }

    void sameInstantSameText() {
        // Seconds are not shown, so a fraction never changes the text.
        QCOMPARE(formatTimestamp(QStringLiteral("2024-07-01T08:15:59Z")),
                 formatTimestamp(QStringLiteral("2024-07-01T08:15:59.999Z")));
        // Parsing keeps the fraction even though display drops it: .250 puts the two instants 250
        // ms apart.
        QCOMPARE(parseISO8601Timestamp(QStringLiteral("2024-07-01T08:15:59.250Z"))->toMSecsSinceEpoch() -
                     parseISO8601Timestamp(QStringLiteral("2024-07-01T08:15:59Z"))->toMSecsSinceEpoch(),
                 250);
    }
};

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestFormatTimestamp)
#include "tst_formattimestamp.moc"
