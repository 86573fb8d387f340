// The profile and workspace screens in the real binary: switch workspace from the profile
// screen (the conversation list follows), then invite someone from the members screen, with
// a screenshot of each screen on the way. Controls are reached with the keyboard; the app's
// state trace names the focused control.

#include "support/AppSession.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace quelm;
using quelm::test::AppSession;

class TestWorkspaceEndToEnd : public QObject {
    Q_OBJECT
    AppSession m_session;

private slots:
    void initTestCase() {
        QUELM_SKIP_UNLESS_USABLE(m_session);
        QVERIFY2(m_session.startSignedIn(), qPrintable(m_session.log()));
    }

    void cleanupTestCase() { m_session.stop(); }

    void switchFromTheProfile() {
        QVERIFY2(m_session.waitForLine("[StateTrace] currentWorkspace acme"), qPrintable(m_session.output()));
        m_session.key(QStringLiteral("ctrl+2"));
        QVERIFY2(m_session.waitForLine("[StateTrace] section profile"), qPrintable(m_session.output()));
        QVERIFY(m_session.screenshot("profile.png"));

        m_session.service().clearLog();
        QVERIFY2(m_session.press(QStringLiteral("switchButton")), qPrintable(m_session.output()));
        QVERIFY2(m_session.waitForLine("[StateTrace] currentWorkspace side-project"),
                 qPrintable(m_session.output()));
        // The conversation list is fetched again for the new workspace.
        QVERIFY(m_session.waitForRequest("GET", "/v1/conversations"));
        QVERIFY2(m_session.waitForLine("[StateTrace] conversations 2"), qPrintable(m_session.output()));
        QVERIFY(m_session.waitForRequest("GET", "/v1/me/profile"));
        QVERIFY(m_session.screenshot("profile-switched.png"));

        // And back, so the user owns the workspace whose screens come next.
        QVERIFY2(m_session.press(QStringLiteral("switchButton")), qPrintable(m_session.output()));
        QVERIFY2(m_session.waitForLine("[StateTrace] currentWorkspace acme"), qPrintable(m_session.output()));
    }

    void inviteFromTheMembersScreen() {
        QVERIFY2(m_session.press(QStringLiteral("sectionRow_workspace")), qPrintable(m_session.output()));
        QVERIFY2(m_session.waitForLine("[StateTrace] section workspace"), qPrintable(m_session.output()));
        QVERIFY(m_session.waitForRequest("GET", "/v1/workspaces/acme"));
        QVERIFY(m_session.screenshot("workspace-home.png"));

        QVERIFY2(m_session.press(QStringLiteral("membersLink")), qPrintable(m_session.output()));
        QVERIFY(m_session.waitForRequest("GET", "/v1/workspaces/acme/members"));
        QVERIFY2(m_session.tabTo(QStringLiteral("inviteEmail")), qPrintable(m_session.output()));
        m_session.type(QStringLiteral("ines@example.com"));
        m_session.key(QStringLiteral("Return"));
        const auto invited = [&] {
            return m_session.service().withState([](dev::DevState& s) {
                for (const QJsonValue& i :
                     s.extras["workspaces"].value("acme").toObject().value("invites").toArray()) {
                    if (i.toObject().value("email").toString() == "ines@example.com") {
                        return true;
                    }
                }
                return false;
            });
        };
        QVERIFY2(QTest::qWaitFor(invited, test::patience(20000)), qPrintable(m_session.output()));
        // The lists are fetched again after the invitation.
        QVERIFY(m_session.waitForRequest("GET", "/v1/workspaces/acme/invites", 2));
        QVERIFY(m_session.screenshot("workspace-members.png"));
    }

    void theOtherWorkspaceScreens() {
        QVERIFY2(m_session.press(QStringLiteral("navigationBack")), qPrintable(m_session.output()));
        QVERIFY2(m_session.press(QStringLiteral("auditLink")), qPrintable(m_session.output()));
        QVERIFY(m_session.waitForRequest("GET", "/v1/workspaces/acme/audit"));
        QVERIFY(m_session.screenshot("workspace-audit.png"));
        QVERIFY2(m_session.press(QStringLiteral("navigationBack")), qPrintable(m_session.output()));
        QVERIFY2(m_session.press(QStringLiteral("manageLink")), qPrintable(m_session.output()));
        QVERIFY2(m_session.tabTo(QStringLiteral("confirmName")), qPrintable(m_session.output()));
        QVERIFY(m_session.screenshot("workspace-manage.png"));
    }
};

QTEST_MAIN(TestWorkspaceEndToEnd)
#include "tst_workspace_e2e.moc"
