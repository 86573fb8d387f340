// The administration console in the real binary. Signed in as an administrator the test opens
// every console screen from the sidebar footer's admin row (overview, users, workspaces, one
// workspace's detail, the bundle catalogue) and leaves a screenshot of each; signed in as a
// plain member it checks that the footer does not offer the console at all. Controls are reached
// with the keyboard (the state trace names the focused control); a list row is clicked where the
// state trace reports it. Typing the start of a row's text would depend on the keys arriving
// within the list's type-ahead interval, which a loaded machine does not keep.

#include "devservice/AdminFixtures.h"
#include "support/AppSession.h"

#include <QSet>
#include <QTest>

#include <memory>

using namespace quelm;
using quelm::test::AppSession;

namespace {

// Opens the list's row with this text by clicking it once the screen has settled.
bool choose(AppSession& session, const QString& list, const QString& rowText) {
    const QRect row = session.item(list, rowText);
    if (!row.isValid()) {
        return false;
    }
    session.click(session.mainWindow(), row.center().x(), row.center().y());
    return true;
}

} // namespace

class TestAdminEndToEnd : public QObject {
    Q_OBJECT

    // Each case signs in its own user, so each starts its own app and service.
    std::unique_ptr<AppSession> m_session;

private slots:
    void cleanup() {
        if (m_session) {
            m_session->stop();
            m_session.reset();
        }
    }

    void administratorOpensEveryScreen() {
        m_session = std::make_unique<AppSession>();
        AppSession& s = *m_session;
        QUELM_SKIP_UNLESS_USABLE(s);
        QVERIFY2(s.startSignedIn(), qPrintable(s.log()));
        QVERIFY2(s.waitForLine("[StateTrace] currentWorkspace acme"), qPrintable(s.output()));
        // The footer offers the console once the service has confirmed the administrator.
        QVERIFY2(s.waitForLine("[StateTrace] superAdmin true"), qPrintable(s.output()));

        QVERIFY2(s.press(QStringLiteral("sectionRow_admin")), qPrintable(s.output()));
        QVERIFY2(s.waitForLine("[StateTrace] section admin"), qPrintable(s.output()));
        QVERIFY(s.waitForRequest("GET", "/v1/admin/overview"));
        QVERIFY(s.screenshot("admin-overview.png"));

        QVERIFY2(choose(s, QStringLiteral("adminOverviewList"), QStringLiteral("All users")),
                 qPrintable(s.output()));
        QVERIFY2(s.waitForRequest("GET", "/v1/admin/users"), qPrintable(s.output()));
        // All 20,000 users take a while; the list takes the focus only once it is shown.
        QVERIFY2(QTest::qWaitFor([&] { return s.tabTo(QStringLiteral("adminUsersList"), 20); },
                                 test::patience(180000)),
                 qPrintable(s.output()));
        QVERIFY(s.screenshot("admin-users.png"));
        QVERIFY2(s.pressAway(QStringLiteral("navigationBack")), qPrintable(s.output()));

        QVERIFY2(choose(s, QStringLiteral("adminOverviewList"), QStringLiteral("All workspaces")),
                 qPrintable(s.output()));
        QVERIFY2(s.waitForRequest("GET", "/v1/admin/workspaces"), qPrintable(s.output()));
        QVERIFY(s.screenshot("admin-workspaces.png"));

        QVERIFY2(choose(s, QStringLiteral("adminWorkspacesList"), QStringLiteral("Acme")),
                 qPrintable(s.output()));
        QVERIFY2(s.waitForRequest("GET", "/v1/admin/workspaces/acme"), qPrintable(s.output()));
        QVERIFY(s.screenshot("admin-workspace-detail.png"));
        QVERIFY2(s.press(QStringLiteral("navigationBack")), qPrintable(s.output()));
        QVERIFY2(s.pressAway(QStringLiteral("navigationBack")), qPrintable(s.output()));

        QVERIFY2(choose(s, QStringLiteral("adminOverviewList"), QStringLiteral("Bundle catalog")),
                 qPrintable(s.output()));
        QVERIFY2(s.waitForRequest("GET", "/v1/admin/catalog"), qPrintable(s.output()));
        QVERIFY(s.screenshot("admin-catalog.png"));
    }

    void plainMemberIsNotOffered() {
        m_session = std::make_unique<AppSession>();
        AppSession& s = *m_session;
        QUELM_SKIP_UNLESS_USABLE(s);
        s.service().withState([](dev::DevState& state) { dev::admin::usePlainUser(state); });
        QVERIFY2(s.startSignedIn(), qPrintable(s.log()));
        // The footer is rebuilt once the service has answered whether this user may administer.
        QVERIFY2(s.waitForLine("[StateTrace] superAdmin false"), qPrintable(s.output()));

        // Once round the whole focus chain: the footer's rows are there, the admin row is not.
        QSet<QString> seen;
        for (int i = 0; i < 80; ++i) {
            QVERIFY2(s.tab(), qPrintable(s.output()));
            const QString name = s.focused();
            if (seen.contains(name) && name.startsWith(QStringLiteral("sectionRow_"))) {
                break;
            }
            seen.insert(name);
        }
        QVERIFY2(seen.contains(QStringLiteral("sectionRow_profile")), qPrintable(s.output()));
        QVERIFY2(!seen.contains(QStringLiteral("sectionRow_admin")), qPrintable(s.output()));
        QVERIFY(s.screenshot("admin-not-offered.png"));
    }
};

QTEST_MAIN(TestAdminEndToEnd)
#include "tst_admin_e2e.moc"
