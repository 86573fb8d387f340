// Lists of 100,000 elements in the real binary, from a service that ignores the limit it was
// asked for: the conversations, the profile's workspaces, the audit log, the administration
// overview, the marketplace and the tools. Each screen shows its list (the state trace reports
// the rows a list held when painted, or that the note of a list that shows only its first rows
// is shown), and the app still answers: a later Tab moves the focus, and a search typed over the
// whole history is handled. The clock reads local time with TZ unset, as on a usual desktop.

#include "devservice/LongLists.h"
#include "support/AppSession.h"

#include <QTest>

#include <functional>

using namespace quelm;
using quelm::test::AppSession;

namespace {

constexpr int kElements = 100000;

struct Screen {
    const char* route; // the list's route, as LongLists names it
    // Opens the screen from where the previous one left the app.
    std::function<bool(AppSession&)> open;
    // What shows the list: a list's name in "rows <list> <count>", or a note's name.
    QString list;
    int atLeast = 0; // rows; 0 for a note
};

bool openSection(AppSession& s, const QString& raw) {
    return s.press(QStringLiteral("sectionRow_") + raw) &&
           s.waitForLine(QStringLiteral("[StateTrace] section ") + raw);
}

const QList<Screen>& screens() {
    static const QList<Screen> all{
        {"conversations", [](AppSession&) { return true; }, QStringLiteral("historyList"), kElements},
        {"memberships",
         [](AppSession& s) {
             s.key(QStringLiteral("ctrl+2"));
             return s.waitForLine(QStringLiteral("[StateTrace] section profile"));
         },
         QStringLiteral("membershipsLimitNote"), 0},
        {"audit log",
         [](AppSession& s) {
             return openSection(s, QStringLiteral("workspace")) && s.press(QStringLiteral("auditLink"));
         },
         QStringLiteral("auditList"), kElements},
        {"admin overview", [](AppSession& s) { return openSection(s, QStringLiteral("admin")); },
         QStringLiteral("adminOverviewList"), 200},
        {"marketplace", [](AppSession& s) { return openSection(s, QStringLiteral("marketplace")); },
         QStringLiteral("marketplaceList"), kElements},
        {"tools",
         [](AppSession& s) {
             if (!openSection(s, QStringLiteral("quelmSettings")) ||
                 !s.tabTo(QStringLiteral("quelmSettingsTabs"))) {
                 return false;
             }
             // Past the Library tab.
             s.key(QStringLiteral("Right"));
             s.key(QStringLiteral("Right"));
             return true;
         },
         QStringLiteral("toolsList"), kElements},
    };
    return all;
}

} // namespace

class TestLongListsEndToEnd : public QObject {
    Q_OBJECT
    AppSession m_session;

    // The rows the list held when last painted; -1 before it was.
    int rowsShown(const QString& list) {
        const QString line = m_session.latestLine(QStringLiteral("[StateTrace] rows %1 ").arg(list), {}, 0);
        return line.isEmpty() ? -1 : line.section(QLatin1Char(' '), -1).toInt();
    }

    bool shows(const Screen& screen) {
        if (screen.atLeast == 0) {
            return m_session.waitForLine(QStringLiteral("[StateTrace] shown ") + screen.list, 180000);
        }
        // The service takes its time to compress a list this long.
        return QTest::qWaitFor([&] { return rowsShown(screen.list) >= screen.atLeast; },
                               test::patience(180000));
    }

private slots:
    void initTestCase() {
        QUELM_SKIP_UNLESS_USABLE(m_session);
        m_session.environment().remove(QStringLiteral("TZ"));
        for (const dev::longlists::ListRoute& route : dev::longlists::routes()) {
            dev::longlists::answerLong(m_session.service(), route, kElements);
        }
        QVERIFY2(m_session.startSignedIn(), qPrintable(m_session.log()));
        QVERIFY2(m_session.waitForLine("[StateTrace] currentWorkspace acme"), qPrintable(m_session.output()));
        // The console's row is offered once the service has confirmed the administrator: asked
        // after the profile, both lists of 100,000 elements here.
        QVERIFY2(m_session.waitForLine("[StateTrace] superAdmin true", 180000),
                 qPrintable(m_session.output()));
    }

    void cleanupTestCase() { m_session.stop(); }

    void screenShowsItsListAndTheAppAnswers_data() {
        QTest::addColumn<int>("screen");
        for (int i = 0; i < screens().size(); ++i) {
            QTest::newRow(screens().at(i).route) << i;
        }
    }

    void screenShowsItsListAndTheAppAnswers() {
        QFETCH(int, screen);
        const Screen& s = screens().at(screen);
        QVERIFY2(s.open(m_session), qPrintable(m_session.output()));
        QVERIFY2(shows(s), qPrintable(m_session.output()));
        QVERIFY(m_session.screenshot(QStringLiteral("longlists-%1.png").arg(screen)));
        // A later keystroke is handled.
        QVERIFY2(m_session.tab(), qPrintable(m_session.output()));
    }

    // Searching the whole history and clearing the search again, a keystroke at a time.
    void searchTheLongHistory() {
        QVERIFY2(m_session.tabTo(QStringLiteral("historySearch")), qPrintable(m_session.output()));
        m_session.type(QStringLiteral("zq"));
        // Nothing matches: the list holds its one message row.
        QVERIFY2(QTest::qWaitFor([&] { return rowsShown(QStringLiteral("historyList")) == 1; },
                                 test::patience(30000)),
                 qPrintable(m_session.output()));
        m_session.key(QStringLiteral("BackSpace"));
        m_session.key(QStringLiteral("BackSpace"));
        QVERIFY2(QTest::qWaitFor([&] { return rowsShown(QStringLiteral("historyList")) >= kElements; },
                                 test::patience(30000)),
                 qPrintable(m_session.output()));
        QVERIFY2(m_session.tab(), qPrintable(m_session.output()));
    }
};

QTEST_MAIN(TestLongListsEndToEnd)
#include "tst_longlists_e2e.moc"
