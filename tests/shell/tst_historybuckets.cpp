// The history's date groups as seen from an injected clock, the filter and the display title.

#include "shell/sidebar/HistoryBuckets.h"
#include "shell/sidebar/HistoryModel.h"
#include "support/ItemModelChecks.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <memory>

using namespace quelm;

// Registers std::optional<QString> as a metatype so QTest::addColumn and QFETCH can carry it in
// displayTitles; the next line does the same for the optional list used by oldRowsKeepTheirData.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QList<ConversationSummary>>)

namespace {

// Channel is always "web", and title and summary stay absent unless given. createdAt defaults to
// an empty string, which the groups table uses as unparseable input.
ConversationSummary summary(const QString& id, std::optional<QString> title = std::nullopt,
                            std::optional<QString> summaryText = std::nullopt,
                            const QString& createdAt = {}) {
    ConversationSummary c;
    c.id = id;
    c.channel = QStringLiteral("web");
    c.title = std::move(title);
    c.summary = std::move(summaryText);
    c.createdAt = createdAt;
    return c;
}

// Converts to UTC before formatting, so the text ends in Z whatever zone the moment was built in;
// noon in Berlin on 18 June 2025 (UTC+2) becomes 2025-06-18T10:00:00Z, with no milliseconds.
QString iso(const QDateTime& moment) {
    return moment.toUTC().toString(Qt::ISODate);
}

// Keeps the list's order, so comparing against a QStringList checks both which conversations
// appear and in what order.
QStringList ids(const QList<ConversationSummary>& list) {
    QStringList out;
    for (const auto& c : list) {
        out.append(c.id);
    }
    return out;
}

// Reads every row of the model, as a view does, when a reset is announced, and notes each value
// that differs from what the row showed until then: old rows must never reach the new data.
class ResetReader : public QObject {
public:
    // The first snapshot is taken at construction, so the first announced reset is judged against
    // the rows as they stood before any signal.
    explicit ResetReader(HistoryModel* model)
        : m_model(model) {
        m_shown = read();
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            // At modelAboutToBeReset the model must still answer with its old data. Any row whose
            // six role values differ from the snapshot is recorded with its old and new text.
            // m_shown.value(row) yields an empty list past the old end, so an extra row also
            // counts.
            const QList<QVariantList> now = read();
            for (int row = 0; row < now.size(); ++row) {
                if (now[row] != m_shown.value(row)) {
                    mismatches.append(QStringLiteral("row %1: %2 became %3")
                                          .arg(row)
                                          .arg(describe(m_shown.value(row)), describe(now[row])));
                }
            }
        });
        // Refreshing the snapshot after a finished reset or a dataChanged lets announced changes,
        // such as setActiveID's, pass without being reported as mismatches.
        connect(model, &QAbstractItemModel::modelReset, this, [this] { m_shown = read(); });
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { m_shown = read(); });
    }

    // Each entry is one changed row, formatted for the failure message; an empty list means the
    // model kept its old data through every announced reset.
    QStringList mismatches;

private:
    // Reads the six roles in a fixed order for each row up to the current rowCount, so snapshots
    // of the same rows compare element by element.
    QList<QVariantList> read() const {
        QList<QVariantList> rows;
        for (int row = 0; row < m_model->rowCount(); ++row) {
            QVariantList values;
            for (int role : {int(HistoryModel::KindRole), int(HistoryModel::IDRole),
                             int(HistoryModel::TitleRole), int(HistoryModel::ActiveRole),
                             int(HistoryModel::RenamingRole), int(HistoryModel::QueryRole)}) {
                values.append(m_model->index(row).data(role));
            }
            rows.append(values);
        }
        return rows;
    }
    // Joins the role values with '|' so one mismatch fits on a single line of the failure message.
    static QString describe(const QVariantList& values) {
        QStringList texts;
        for (const QVariant& value : values) {
            texts.append(value.toString());
        }
        return texts.join(QLatin1Char('|'));
    }

    HistoryModel* m_model;
    QList<QVariantList> m_shown;
};

} // namespace

class TestHistoryBuckets : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the clock's current moment, a creation string and the one group label
    // expected. Together the rows pin the boundaries: today and yesterday go by calendar day in
    // the clock's zone, the seven-day cut goes by calendar days rather than elapsed hours, and
    // input that is not a strict date-time falls in Today.
    void groups_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("label");

        const QTimeZone berlin("Europe/Berlin");
        // Noon and 01:00 in Berlin on 18 June 2025 serve as the clock; 01:00 puts two calendar
        // days within the last 25 hours.
        const QDateTime noon(QDate(2025, 6, 18), QTime(12, 0), berlin);
        const QDateTime oneAM(QDate(2025, 6, 18), QTime(1, 0), berlin);
        QTest::newRow("an hour ago") << "Europe/Berlin" << noon << iso(noon.addSecs(-3600)) << "Today";
        QTest::newRow("start of today")
            << "Europe/Berlin" << noon << iso(QDateTime(QDate(2025, 6, 18), QTime(0, 0), berlin)) << "Today";
        QTest::newRow("end of yesterday")
            << "Europe/Berlin" << noon << iso(QDateTime(QDate(2025, 6, 17), QTime(23, 59, 59), berlin))
            << "Yesterday";
        // Noon on 17 June against noon on 18 June is one whole day and lands in Yesterday.
        QTest::newRow("one day ago") << "Europe/Berlin" << noon << iso(noon.addDays(-1)) << "Yesterday";
        // Two calendar days back but less than two whole days: one whole day, not yesterday.
        QTest::newRow("day before yesterday 23:00 at 01:00")
            << "Europe/Berlin" << oneAM << iso(QDateTime(QDate(2025, 6, 16), QTime(23, 0), berlin))
            << "Previous 7 Days";
        // 6 days 23 hours back still counts as Previous 7 Days, while exactly 7 days (the next
        // row) is already Older, so the cut is strictly below seven days.
        QTest::newRow("6 days 23 hours")
            << "Europe/Berlin" << noon << iso(noon.addDays(-7).addSecs(3600)) << "Previous 7 Days";
        QTest::newRow("exactly 7 days") << "Europe/Berlin" << noon << iso(noon.addDays(-7)) << "Older";
        QTest::newRow("40 days") << "Europe/Berlin" << noon << iso(noon.addDays(-40)) << "Older";
        // A creation moment a day in the future is placed in Previous 7 Days, not in Today.
        QTest::newRow("tomorrow") << "Europe/Berlin" << noon << iso(noon.addDays(1)) << "Previous 7 Days";
        QTest::newRow("fractional seconds") << "Europe/Berlin" << noon << "2025-06-18T09:30:00.123Z"
                                            << "Today";
        QTest::newRow("offset form") << "Europe/Berlin" << noon << "2025-06-17T09:30:00+02:00"
                                     << "Yesterday";
        // Text that is not a date and an empty string both land in Today, as do a bare date and a
        // date-time without an offset (the next rows). parseCreatedAt rejects these forms, so
        // unparseable moments land in Today.
        QTest::newRow("not a date") << "Europe/Berlin" << noon << "last tuesday"
                                    << "Today";
        QTest::newRow("empty") << "Europe/Berlin" << noon << ""
                               << "Today";
        QTest::newRow("bare date") << "Europe/Berlin" << noon << "2024-01-01"
                                   << "Today";
        QTest::newRow("no zone") << "Europe/Berlin" << noon << "2024-01-01T10:00:00"
                                 << "Today";
        // The day is judged in the clock's zone, not in UTC.
        QTest::newRow("UTC yesterday, Berlin today") << "Europe/Berlin" << noon << "2025-06-17T22:30:00Z"
                                                     << "Today";
        // Spring forward (30 March 2025 has 23 hours in Berlin): seven calendar days back at
        // the same wall-clock time is seven whole days, though only 167 hours have passed.
        const QDateTime afterSpring(QDate(2025, 4, 2), QTime(12, 0), berlin);
        // 26 March 12:00 CET (UTC+1) to 2 April 12:00 CEST (UTC+2) is 167 hours. It is still
        // Older, because the count goes by calendar days.
        QTest::newRow("7 days across spring forward")
            << "Europe/Berlin" << afterSpring << iso(QDateTime(QDate(2025, 3, 26), QTime(12, 0), berlin))
            << "Older";
        // 13:00 on 26 March is 166 hours back, one wall-clock hour short of seven days, so
        // Previous 7 Days.
        QTest::newRow("an hour short of 7 days across spring forward")
            << "Europe/Berlin" << afterSpring << iso(QDateTime(QDate(2025, 3, 26), QTime(13, 0), berlin))
            << "Previous 7 Days";
        // Fall back (26 October 2025 has 25 hours): 168 hours back is still short of seven days.
        const QDateTime afterFall(QDate(2025, 10, 29), QTime(12, 0), berlin);
        // 29 October 12:00 CET is 11:00 UTC, and 168 hours earlier is 22 October 11:00 UTC, or
        // 13:00 CEST. That is 6 days 23 hours by the wall clock.
        QTest::newRow("168 hours across fall back")
            << "Europe/Berlin" << afterFall << iso(afterFall.addSecs(-168 * 3600)) << "Previous 7 Days";
        // Noon on 22 October is 169 hours back but exactly seven calendar days, so Older.
        QTest::newRow("7 days across fall back")
            << "Europe/Berlin" << afterFall << iso(QDateTime(QDate(2025, 10, 22), QTime(12, 0), berlin))
            << "Older";
    }
    // One titled conversation must yield exactly one group, and only that group's label is
    // compared.
    void groups() {
        QFETCH(QDateTime, now);
        QFETCH(QString, createdAt);
        QFETCH(QString, label);
        const auto buckets = historyBuckets({summary("a", "A", std::nullopt, createdAt)}, now);
        QCOMPARE(buckets.size(), 1);
        QCOMPARE(buckets.first().label, label);
    }

    // Only non-empty groups, in the fixed order, each keeping the list's order.
    void groupOrder() {
        const QDateTime now(QDate(2025, 6, 18), QTime(12, 0), QTimeZone("Europe/Berlin"));
        // Today's and older conversations are interleaved, so the result shows that grouping pulls
        // each into its group while keeping the relative order within it.
        const QList<ConversationSummary> list{
            summary("old1", "x", {}, iso(now.addDays(-40))), summary("t1", "x", {}, iso(now.addSecs(-60))),
            summary("old2", "x", {}, iso(now.addDays(-41))), summary("t2", "x", {}, iso(now.addSecs(-120)))};
        const auto buckets = historyBuckets(list, now);
        QCOMPARE(buckets.size(), 2);
        // Groups carry an id distinct from their display label; this test checks the ids and
        // groups checks the labels.
        QCOMPARE(buckets[0].id, QStringLiteral("today"));
        QCOMPARE(ids(buckets[0].items), QStringList({"t1", "t2"}));
        QCOMPARE(buckets[1].id, QStringLiteral("older"));
        QCOMPARE(ids(buckets[1].items), QStringList({"old1", "old2"}));
    }

    // The moment each form stands for, and absent for anything but a strict internet date-time.
    void parsesCreationMoments_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        // Expected moments are built directly in UTC, with milliseconds zero unless given.
        const auto utc = [](int y, int mo, int d, int h, int mi, int s, int ms = 0) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
        };
        QTest::newRow("Z") << "2025-06-17T09:30:05Z" << utc(2025, 6, 17, 9, 30, 5);
        QTest::newRow("milliseconds") << "2025-06-17T09:30:05.123Z" << utc(2025, 6, 17, 9, 30, 5, 123);
        QTest::newRow("one digit") << "2025-06-17T09:30:05.1Z" << utc(2025, 6, 17, 9, 30, 5, 100);
        // .123567 gives 124 ms, so the fraction is rounded to the nearest millisecond rather than
        // cut off.
        QTest::newRow("microseconds, rounded")
            << "2025-06-17T09:30:05.123567Z" << utc(2025, 6, 17, 9, 30, 5, 124);
        // .9996 rounds to 1000 ms, which carries into the next whole second.
        QTest::newRow("rounded into the next second")
            << "2025-06-17T09:30:05.9996Z" << utc(2025, 6, 17, 9, 30, 6);
        QTest::newRow("east of UTC") << "2025-06-17T09:30:00+02:00" << utc(2025, 6, 17, 7, 30, 0);
        // A west offset is added back: 23:30 at -05:30 is 05:00 UTC on the next day.
        QTest::newRow("west of UTC") << "2025-06-17T23:30:00-05:30" << utc(2025, 6, 18, 5, 0, 0);
        // 24:00:00 is accepted as the end of the day and becomes the first moment of the next day,
        // here of the next year; 24:00:01 (below) is rejected.
        QTest::newRow("end of the day") << "2025-12-31T24:00:00Z" << utc(2026, 1, 1, 0, 0, 0);
        QTest::newRow("leap day") << "2024-02-29T12:00:00Z" << utc(2024, 2, 29, 12, 0, 0);
        // An invalid QDateTime marks a row that must not parse; parsesCreationMoments compares
        // presence with isValid.
        const QDateTime none;
        QTest::newRow("no leap day") << "2025-02-29T12:00:00Z" << none;
        QTest::newRow("month 13") << "2025-13-01T12:00:00Z" << none;
        QTest::newRow("hour 25") << "2025-06-17T25:00:00Z" << none;
        QTest::newRow("past the end of the day") << "2025-06-17T24:00:01Z" << none;
        QTest::newRow("empty fraction") << "2025-06-17T09:30:05.Z" << none;
        QTest::newRow("offset without colon") << "2025-06-17T09:30:05+0200" << none;
        QTest::newRow("offset minutes 60") << "2025-06-17T09:30:05+02:60" << none;
        QTest::newRow("blank separator") << "2025-06-17 09:30:05Z" << none;
        QTest::newRow("lower-case z") << "2025-06-17T09:30:05z" << none;
        QTest::newRow("trailing text") << "2025-06-17T09:30:05Z " << none;
        QTest::newRow("other digits") << QStringLiteral("2025-06-17T09:30:0\u0665Z") << none;
        QTest::newRow("bare date") << "2025-06-17" << none;
    }
    void parsesCreationMoments() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> parsed = parseCreatedAt(text);
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed) {
            // Comparing milliseconds since the epoch ignores how each QDateTime stores its zone,
            // so only the instant matters.
            QCOMPARE(parsed->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
        }
    }

    // The title wins when non-empty, then a non-empty summary, then "New chat". Only emptiness is
    // tested, so a title of two spaces is kept as it is.
    void displayTitles_data() {
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<std::optional<QString>>("summary");
        QTest::addColumn<QString>("expected");
        QTest::newRow("title") << std::optional<QString>("T") << std::optional<QString>("S") << "T";
        QTest::newRow("empty title") << std::optional<QString>("") << std::optional<QString>("S") << "S";
        QTest::newRow("no title") << std::optional<QString>() << std::optional<QString>("S") << "S";
        QTest::newRow("neither") << std::optional<QString>() << std::optional<QString>("") << "New chat";
        QTest::newRow("blank title kept")
            << std::optional<QString>("  ") << std::optional<QString>("S") << "  ";
    }
    void displayTitles() {
        QFETCH(std::optional<QString>, title);
        QFETCH(std::optional<QString>, summary);
        QFETCH(QString, expected);
        // The helper is qualified with :: because the QFETCH variable named summary hides it in
        // this scope.
        QCOMPARE(displayTitle(::summary("a", title, summary)), expected);
    }

    // The query is trimmed, so whitespace alone shows everything. The rest is a case-insensitive
    // match of the contiguous text within a title or summary. "report q3" fails because the title
    // reads "Q3 Report", and id, channel and date are never searched.
    void filters_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("blank") << " \n\t " << QStringList({"a", "b", "c", "d"});
        QTest::newRow("title, any case") << "  REPORT " << QStringList({"a"});
        QTest::newRow("summary when untitled") << "photos" << QStringList({"b"});
        QTest::newRow("summary beside a title") << "lisbon" << QStringList({"c"});
        QTest::newRow("contiguous only") << "report q3" << QStringList();
        QTest::newRow("never the id") << "zz-id" << QStringList();
        QTest::newRow("never the channel") << "web" << QStringList();
        QTest::newRow("never the date") << "2025" << QStringList();
    }
    void filters() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        const QList<ConversationSummary> list{
            summary("a", "Q3 Report outline", std::nullopt, "2025-01-01T00:00:00Z"),
            summary("b", std::nullopt, "Rename photos by date", "2025-01-01T00:00:00Z"),
            summary("c", "Weather", "Trip to Lisbon", "2025-01-01T00:00:00Z"),
            summary("zz-id", "Other", std::nullopt, "2025-01-01T00:00:00Z")};
        // The expected lists name the fourth conversation d, so both the free function and the
        // model run over this renamed copy.
        QList<ConversationSummary> renamed = list;
        renamed[3].id = QStringLiteral("d");
        QCOMPARE(ids(filteredConversations(renamed, query)), expected);
        // The model filters the same way, over its own precomputed texts.
        HistoryModel model([] { return QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC); });
        test::checkItemModel(&model);
        model.setConversations(renamed);
        model.setQuery(query);
        QStringList shown;
        for (int r = 0; r < model.rowCount(); ++r) {
            // conversation(r) is checked for null before its id is read, so shown collects only
            // conversation rows, in display order, for comparison with the free function's ids.
            if (const ConversationSummary* c = model.conversation(r)) {
                shown.append(c->id);
            }
        }
        QCOMPARE(shown, expected);
    }

    // Rows of the model: the message of an empty history, or headers before their groups.
    void modelRows() {
        const QDateTime now(QDate(2025, 6, 18), QTime(12, 0), QTimeZone("Europe/Berlin"));
        HistoryModel model([now] { return now; });
        test::checkItemModel(&model);
        // With no list set yet, the model shows a single message row rather than nothing.
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0).data(HistoryModel::TitleRole).toString(), QStringLiteral("Loading…"));

        // An empty history with a search still shows the empty-history message, not the no-match
        // one.
        model.setConversations(QList<ConversationSummary>());
        model.setQuery(QStringLiteral("anything"));
        QCOMPARE(model.index(0).data(HistoryModel::TitleRole).toString(),
                 QStringLiteral("No conversations yet"));

        model.setConversations(QList<ConversationSummary>{summary("t", "Today's", {}, iso(now)),
                                                          summary("o", "Old", {}, iso(now.addDays(-30)))});
        // The query "anything" set above is still in force, so two conversations that don't match
        // it give the no-match message.
        QCOMPARE(model.index(0).data(HistoryModel::TitleRole).toString(), QStringLiteral("No matches"));
        model.setQuery(QString());
        QCOMPARE(model.groupLabels(), QStringList({"Today", "Older"}));
        // Rows are the Today header at 0, t at 1, the Older header at 2 and o at 3; headerRowFor
        // maps a conversation row to the header above it.
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.kind(2), HistoryModel::Kind::Header);
        QCOMPARE(model.headerRowFor(3), 2);
        QCOMPARE(model.rowOfID(QStringLiteral("o")), 3);
    }

    // While a reset is announced, the rows still show what they showed: the list that replaces a
    // longer one (another workspace's), a narrower search, a list being loaded again.
    void oldRowsKeepTheirData_data() {
        QTest::addColumn<std::optional<QList<ConversationSummary>>>("next");
        QTest::addColumn<QString>("query");
        const QString at = QStringLiteral("2025-06-10T09:00:00Z");
        const QList<ConversationSummary> others{
            summary("x1", "Other one", {}, at), summary("x2", "Other two", {}, at),
            summary("x3", "Other three", {}, at), summary("x4", "Other four", {}, at),
            summary("x5", "Other five", {}, at)};
        // Each row swaps the loaded list for another: a shorter list, an equally long one with
        // other conversations, or nothing at all. The last row narrows the query instead.
        QTest::newRow("shorter list") << std::optional(others.mid(0, 2)) << QString();
        QTest::newRow("as long, other conversations") << std::optional(others) << QString();
        QTest::newRow("no list") << std::optional<QList<ConversationSummary>>() << QString();
        QTest::newRow("narrower search") << std::optional<QList<ConversationSummary>>() << "lisbon";
    }
    void oldRowsKeepTheirData() {
        QFETCH(std::optional<QList<ConversationSummary>>, next);
        QFETCH(QString, query);
        const QDateTime now(QDate(2025, 6, 18), QTime(12, 0), QTimeZone("Europe/Berlin"));
        HistoryModel model([now] { return now; });
        test::checkItemModel(&model);
        const QString at = QStringLiteral("2025-06-17T09:00:00Z");
        // All five conversations are from 11:00 Berlin on 17 June, so at noon on the 18th they
        // form a single Yesterday group under one header.
        model.setConversations(QList<ConversationSummary>{
            summary("a", "Quarterly report", {}, at), summary("b", "Weather in Lisbon", {}, at),
            summary("c", "Photos", {}, at), summary("d", "Offsite", {}, at), summary("e", "Hello", {}, at)});
        // Setting d as active makes ActiveRole differ between rows, so a row reused with another's
        // data would show up as a mismatch.
        model.setActiveID(QStringLiteral("d"));
        // The reader and the spy are attached after setup, so the snapshot is the settled
        // five-conversation state and only the change under test is counted.
        ResetReader reader(&model);
        QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
        if (query.isEmpty()) {
            model.setConversations(next);
        } else {
            model.setQuery(query);
        }
        // Exactly one announced reset is expected, and during it no row may already read the new
        // data.
        QCOMPARE(resets.size(), 1);
        QVERIFY2(reader.mismatches.isEmpty(), qPrintable(reader.mismatches.join(QLatin1Char('\n'))));
    }

    // The groups follow the clock on their own: past midnight and past a conversation's seventh
    // day they are worked out again, without the list being loaded again.
    void regroupsAsTheClockMovesOn_data() {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("later");
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        const QTimeZone berlin("Europe/Berlin");
        // These two moments sit 400 ms apart on either side of Berlin midnight, so the clock
        // crosses the day boundary within one short poll.
        const QDateTime beforeMidnight(QDate(2025, 6, 18), QTime(23, 59, 59, 800), berlin);
        const QDateTime afterMidnight(QDate(2025, 6, 19), QTime(0, 0, 0, 200), berlin);
        QTest::newRow("today becomes yesterday")
            << beforeMidnight << afterMidnight << iso(QDateTime(QDate(2025, 6, 18), QTime(10, 0), berlin))
            << "Today"
            << "Yesterday";
        QTest::newRow("yesterday joins the week")
            << beforeMidnight << afterMidnight << iso(QDateTime(QDate(2025, 6, 17), QTime(10, 0), berlin))
            << "Yesterday"
            << "Previous 7 Days";
        // Created at 15:00 on 11 June, the conversation is just under seven days old at 14:59:59.8
        // on 18 June and just over at 15:00:00.2.
        QTest::newRow("seven days old")
            << QDateTime(QDate(2025, 6, 18), QTime(14, 59, 59, 800), berlin)
            << QDateTime(QDate(2025, 6, 18), QTime(15, 0, 0, 200), berlin)
            << iso(QDateTime(QDate(2025, 6, 11), QTime(15, 0), berlin)) << "Previous 7 Days"
            << "Older";
    }
    void regroupsAsTheClockMovesOn() {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, later);
        QFETCH(QString, createdAt);
        QFETCH(QString, before);
        QFETCH(QString, after);
        // The clock is shared so the test can move it after the model is built; the model's lambda
        // reads it on every call.
        auto now = std::make_shared<QDateTime>(start);
        HistoryModel model([now] { return *now; });
        test::checkItemModel(&model);
        model.setConversations(QList<ConversationSummary>{summary("a", "A", {}, createdAt)});
        QCOMPARE(model.groupLabels(), QStringList{before});
        *now = later;
        // QTRY_COMPARE spins the event loop while polling, so the model is expected to regroup
        // from its own events without setConversations being called again.
        QTRY_COMPARE(model.groupLabels(), QStringList{after});
        // After regrouping, the conversation still sits directly under the single header at row 0.
        QCOMPARE(model.rowOfID(QStringLiteral("a")), 1);
    }
};

QTEST_GUILESS_MAIN(TestHistoryBuckets)
#include "tst_historybuckets.moc"
