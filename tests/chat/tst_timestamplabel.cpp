/*
 * Tests TimestampLabel, both its static relativeText formatting measured against a fixed instant
 * and live labels that read an injectable clock and refresh on the tick signal of one shared
 * TimestampTicker. The ticker runs only while at least one label is visible, so every test must
 * leave its labels hidden or destroyed. cleanup clears the injected clock after each test
 * function.
 */
#include "chat/TimestampLabel.h"
#include "chat/TimestampTicker.h"

#include <QApplication>
#include <QLocale>
#include <QTest>

using namespace quelm;

class TestTimestampLabel : public QObject {
    Q_OBJECT

    const QDateTime m_now = QDateTime(QDate(2025, 3, 14), QTime(15, 9, 26));
    // Shared by all tests, so its running state carries over from one test to the next.
    TimestampTicker m_ticker;

private slots:
    // One clock captures a local variable by reference. Clearing the clock here stops any later
    // label from calling that lambda after its frame is gone.
    void cleanup() { TimestampLabel::setClock({}); }

    // Rows sit on both sides of each boundary. 59.9 s is still "Just now" and 60 s is "1m ago".
    // 3599 s truncates to 59m, 3600 s gives 1h, and 86399 s truncates to 23h.
    void relativeText_data() {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("59.9 s") << qint64(59900) << "Just now";
        QTest::newRow("60 s") << qint64(60000) << "1m ago";
        QTest::newRow("3599 s") << qint64(3599000) << "59m ago";
        QTest::newRow("3600 s") << qint64(3600000) << "1h ago";
        QTest::newRow("86399 s") << qint64(86399000) << "23h ago";
        QTest::newRow("two minutes ahead") << qint64(-120000) << "Just now";
        QTest::newRow("zero") << qint64(0) << "Just now";
    }
    void relativeText() {
        QFETCH(qint64, ageMs);
        QFETCH(QString, expected);
        // addMSecs(-ageMs) puts the date ageMs before now. The negative row puts it two minutes
        // after now, and that also reads "Just now".
        QCOMPARE(TimestampLabel::relativeText(m_now.addMSecs(-ageMs), m_now), expected);
    }

    void olderThanADayShowsShortDateAndTime() {
        // Exactly one day old is the first age past the 23h row, so the text switches to the
        // locale's short date and time. QLocale() is the running locale, so the expected text
        // follows it.
        const QDateTime date = m_now.addSecs(-86400);
        const QString expected = QLocale().toString(date, QLocale::ShortFormat);
        QCOMPARE(TimestampLabel::relativeText(date, m_now), expected);
        QVERIFY(!expected.contains(QLatin1String("ago")));
    }

    // The label reads the injected clock, says the absolute time to accessibility, and moves
    // on with its ticker while it is visible.
    void labelRefreshesWhileVisible() {
        QDateTime now = m_now;
        // Reassigning `now` below moves the label's clock forward without any real waiting.
        TimestampLabel::setClock([&now] { return now; });
        TimestampLabel label(m_ticker, m_now.addSecs(-5));
        QCOMPARE(label.text(), QStringLiteral("Just now"));
        QCOMPARE(label.accessibleName(), QLocale().toString(m_now.addSecs(-5), QLocale::ShortFormat));
        QCOMPARE(label.textFormat(), Qt::PlainText);

        // Building the label does not start the ticker. Only showing it does.
        QVERIFY(!m_ticker.isRunning());
        label.show();
        QVERIFY(m_ticker.isRunning());

        // The label's date is m_now - 5 s, so the age is 130 s, which truncates to "2m ago".
        now = m_now.addSecs(125);
        emit m_ticker.tick();
        QCOMPARE(label.text(), QStringLiteral("2m ago"));

        label.hide();
        QVERIFY(!m_ticker.isRunning());
        // The age would now be 4005 s, which is "1h ago", but the hidden label ignores the tick.
        now = m_now.addSecs(4000);
        emit m_ticker.tick();
        QCOMPARE(label.text(), QStringLiteral("2m ago")); // hidden labels do no work
        label.show();
        QCOMPARE(label.text(), QStringLiteral("1h ago")); // and catch up when shown
    }

    // Every digit takes the same width, so a count that changes does not move the text.
    void digitsTakeEqualWidths() {
        // 11 and 48 minutes give texts of equal length that differ only in their digits.
        TimestampLabel::setClock([this] { return m_now; });
        TimestampLabel ones(m_ticker, m_now.addSecs(-11 * 60));
        TimestampLabel others(m_ticker, m_now.addSecs(-48 * 60));
        QCOMPARE(ones.text(), QStringLiteral("11m ago"));
        QCOMPARE(others.text(), QStringLiteral("48m ago"));
        QCOMPARE(ones.textWidth(), others.textWidth());
        QCOMPARE(ones.sizeHint(), others.sizeHint());
    }

    void tickerCountsEveryVisibleLabel() {
        auto* a = new TimestampLabel(m_ticker, m_now);
        auto* b = new TimestampLabel(m_ticker, m_now);
        a->show();
        b->show();
        // If the count left by `a` were kept, hiding `b` would not stop the ticker.
        delete a; // destroyed while visible
        QVERIFY(m_ticker.isRunning());
        b->hide();
        QVERIFY(!m_ticker.isRunning());
        delete b;
    }
};

// A full QApplication is needed because the tests show widgets.
QTEST_MAIN(TestTimestampLabel)
#include "tst_timestamplabel.moc"
