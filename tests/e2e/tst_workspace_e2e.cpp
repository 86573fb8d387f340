// The profile and workspace screens in the real binary: switch workspace from the profile
// screen (the conversation list follows, also while a conversation low in it is open); on the
// members screen invite someone, change a member's role, remove a member and revoke an
// invitation; read the audit log; delete the workspace after confirming it, and sign out. A
// screenshot of each screen on the way, and each action checked against the development
// service's state. Controls are reached with the keyboard, the state trace naming the focused
// control; the members list draws its rows' controls itself, so those are clicked where the
// trace says each row is drawn.

#include "support/AppSession.h"
#include "workspace/members/MembersListDelegate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace quelm;
using quelm::test::AppSession;

class TestWorkspaceEndToEnd : public QObject {
    Q_OBJECT
    AppSession m_session;

    QJsonObject acme() {
        return m_session.service().withState(
            [](dev::DevState& s) { return s.extras["workspaces"].value("acme").toObject(); });
    }

    // The entry of the acme workspace's list whose key has the value; empty if there is none.
    QJsonObject acmeEntry(const char* list, const char* key, const QString& value) {
        for (const QJsonValue& entry : acme().value(list).toArray()) {
            if (entry.toObject().value(key).toString() == value) {
                return entry.toObject();
            }
        }
        return {};
    }

    // Clicks the control of the members list's row with this text that `control` places in the row.
    bool clickInRow(const QString& text, QRect (*control)(const QRect&)) {
        const QRect row = m_session.item(QStringLiteral("membersList"), text);
        if (!row.isValid()) {
            return false;
        }
        const QPoint at = control(row).center();
        m_session.click(m_session.mainWindow(), at.x(), at.y());
        return true;
    }

private slots:
    void initTestCase() {
        QUELM_SKIP_UNLESS_USABLE(m_session);
        QVERIFY2(m_session.startSignedIn(), qPrintable(m_session.log()));
    }

    void cleanupTestCase() { m_session.stop(); }

    // A conversation low in the history is open when the workspace changes to one with fewer
    // conversations: the history shows the new list and the app goes on.
    void switchWithAnOlderConversationOpen() {
        QVERIFY2(m_session.waitForLine("[StateTrace] currentWorkspace acme"), qPrintable(m_session.output()));
        QVERIFY2(m_session.waitForLine("[StateTrace] rows historyList 6"), qPrintable(m_session.output()));
        // The group's header, then the conversations newest first: the third is the one in Lisbon.
        const QRect first = m_session.firstRow(QStringLiteral("historyList"));
        QVERIFY2(first.isValid(), qPrintable(m_session.output()));
        const QPoint lisbon = first.translated(0, 3 * first.height()).center();
        m_session.click(m_session.mainWindow(), lisbon.x(), lisbon.y());
        QVERIFY2(m_session.waitForLine("[StateTrace] conversationID c0d1e2f3-0002-4a5b-9c6d-7e8f90a1b2c3"),
                 qPrintable(m_session.output()));

        m_session.key(QStringLiteral("ctrl+2"));
        QVERIFY2(m_session.waitForLine("[StateTrace] section profile"), qPrintable(m_session.output()));
        QVERIFY2(m_session.press(QStringLiteral("switchButton")), qPrintable(m_session.output()));
        QVERIFY2(m_session.waitForLine("[StateTrace] currentWorkspace side-project"),
                 qPrintable(m_session.output()));
        QVERIFY2(m_session.waitForLine("[StateTrace] rows historyList 3"), qPrintable(m_session.log()));
        QVERIFY(m_session.screenshot("history-switched-with-older-open.png"));
        QCOMPARE(m_session.process()->state(), QProcess::Running);

        QVERIFY2(m_session.press(QStringLiteral("switchButton")), qPrintable(m_session.log()));
        QVERIFY2(m_session.waitForLatest("[StateTrace] currentWorkspace acme"),
                 qPrintable(m_session.output()));
        QVERIFY2(m_session.waitForLatest("[StateTrace] rows historyList 6"), qPrintable(m_session.output()));
    }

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

    void changeAMembersRole() {
        // Tall enough for every member and the first invitations: the rows are clicked, not scrolled to.
        const QString window = m_session.mainWindow();
        const QSize size = m_session.windowSize(window);
        AppSession::run("xdotool", {"windowmove", "--sync", window, "0", "0"});
        AppSession::run("xdotool", {"windowsize", "--sync", window, QString::number(size.width()),
                                    QString::number(AppSession::screenRect().height() - 40)});
        m_session.service().clearLog();
        QVERIFY2(clickInRow(QStringLiteral("Alan Turing"), MembersListDelegate::rolePickerRect),
                 qPrintable(m_session.output()));
        QVERIFY(m_session.screenshot("workspace-role-menu.png"));
        // The menu's second choice; a menu opened by the mouse has none active yet.
        m_session.key(QStringLiteral("Down"));
        m_session.key(QStringLiteral("Down"));
        m_session.key(QStringLiteral("Return"));
        QVERIFY2(m_session.waitForRequest("PATCH", "/v1/workspaces/acme/members/usr_3/role"),
                 qPrintable(m_session.output()));
        QTRY_COMPARE_WITH_TIMEOUT(acmeEntry("members", "user_id", "usr_3").value("role").toString(),
                                  QStringLiteral("admin"), test::patience(20000));
        // The list is fetched again and shows the new role.
        QVERIFY(m_session.waitForRequest("GET", "/v1/workspaces/acme/members"));
        QVERIFY(m_session.screenshot("workspace-role-changed.png"));
    }

    void removeAMember() {
        const QString invitation = QStringLiteral("[StateTrace] item membersList linus@example.com ");
        const QString before = m_session.latestLine(invitation);
        m_session.service().clearLog();
        QVERIFY2(clickInRow(QStringLiteral("Katherine Johnson"), MembersListDelegate::removeRect),
                 qPrintable(m_session.output()));
        QVERIFY2(m_session.waitForRequest("DELETE", "/v1/workspaces/acme/members/usr_4"),
                 qPrintable(m_session.output()));
        QTRY_VERIFY_WITH_TIMEOUT(acmeEntry("members", "user_id", "usr_4").isEmpty(), test::patience(20000));
        QVERIFY(!acmeEntry("members", "user_id", "usr_3").isEmpty());
        // The list is fetched again, and the rows below the removed one move up.
        QVERIFY(m_session.waitForRequest("GET", "/v1/workspaces/acme/members"));
        QVERIFY2(QTest::qWaitFor([&] { return m_session.latestLine(invitation) != before; },
                                 test::patience(20000)),
                 qPrintable(m_session.output()));
        QVERIFY(m_session.screenshot("workspace-member-removed.png"));
    }

    void revokeAnInvitation() {
        QVERIFY(!acmeEntry("invites", "id", "inv_1").isEmpty());
        m_session.service().clearLog();
        QVERIFY2(clickInRow(QStringLiteral("linus@example.com"), MembersListDelegate::revokeRect),
                 qPrintable(m_session.output()));
        QVERIFY2(m_session.waitForRequest("DELETE", "/v1/workspaces/acme/invites/inv_1"),
                 qPrintable(m_session.output()));
        QTRY_VERIFY_WITH_TIMEOUT(acmeEntry("invites", "id", "inv_1").isEmpty(), test::patience(20000));
        // Only that one: the others, the one sent above among them, stay.
        QVERIFY(!acmeEntry("invites", "email", "ines@example.com").isEmpty());
        QVERIFY(!acmeEntry("invites", "id", "inv_2").isEmpty());
        QVERIFY(m_session.waitForRequest("GET", "/v1/workspaces/acme/invites"));
        QVERIFY(m_session.screenshot("workspace-invite-revoked.png"));
    }

    void theAuditLog() {
        m_session.service().clearLog();
        QVERIFY2(m_session.pressAway(QStringLiteral("navigationBack")), qPrintable(m_session.output()));
        QVERIFY2(m_session.press(QStringLiteral("auditLink")), qPrintable(m_session.output()));
        QVERIFY(m_session.waitForRequest("GET", "/v1/workspaces/acme/audit"));
        // The entries are shown.
        QVERIFY2(m_session.firstRow(QStringLiteral("auditList")).isValid(), qPrintable(m_session.output()));
        QVERIFY(m_session.screenshot("workspace-audit.png"));
    }

    void deleteTheWorkspace() {
        QVERIFY2(m_session.pressAway(QStringLiteral("navigationBack")), qPrintable(m_session.output()));
        // The link hides under the screen it opens: the form is walked from there.
        QVERIFY2(m_session.pressAway(QStringLiteral("manageLink")), qPrintable(m_session.output()));
        QVERIFY2(m_session.tabTo(QStringLiteral("confirmName")), qPrintable(m_session.output()));
        QVERIFY(m_session.screenshot("workspace-manage.png"));
        m_session.type(QStringLiteral("Acme"));
        m_session.service().clearLog();
        QVERIFY2(m_session.press(QStringLiteral("deleteWorkspace")), qPrintable(m_session.output()));
        // Nothing is deleted before the confirmation is answered.
        QVERIFY2(m_session.waitForLine(QStringLiteral("[StateTrace] shown deleteConfirmation")),
                 qPrintable(m_session.output()));
        QVERIFY(m_session.screenshot("workspace-delete-confirmation.png"));
        QVERIFY(m_session.service().requests("DELETE", "/v1/workspaces/acme").empty());

        QVERIFY2(m_session.press(QStringLiteral("confirmDeleteButton")), qPrintable(m_session.output()));
        QVERIFY2(m_session.waitForRequest("DELETE", "/v1/workspaces/acme"), qPrintable(m_session.output()));
        QTRY_VERIFY_WITH_TIMEOUT(acme().isEmpty(), test::patience(20000));
        // The user lands in the workspace left to them, on the profile screen.
        QVERIFY2(m_session.waitForLatest("[StateTrace] currentWorkspace side-project"),
                 qPrintable(m_session.output()));
        QVERIFY2(m_session.waitForLatest("[StateTrace] section profile"), qPrintable(m_session.output()));
        // A desktop's window manager hands the keyboard back to the main window when the dialog
        // closes; the test's display has none.
        QVERIFY(!m_session.activateMainWindow().isEmpty());
        // On the profile's row in the sidebar, not on "New chat" where the deletion left it.
        QVERIFY2(QTest::qWaitFor([&] { return m_session.focused() == QStringLiteral("sectionRow_profile"); },
                                 test::patience(10000)),
                 qPrintable(m_session.output().right(3000)));
        QVERIFY(m_session.screenshot("workspace-deleted.png"));
    }

    void signOutFromTheProfile() {
        m_session.service().clearLog();
        QVERIFY2(m_session.press(QStringLiteral("signOutButton")), qPrintable(m_session.output()));
        QVERIFY2(m_session.waitForLatest("[StateTrace] authStatus loggedOut"),
                 qPrintable(m_session.output()));
        QVERIFY2(m_session.waitForLatest("[StateTrace] main page login"), qPrintable(m_session.output()));
        // The session's refresh token is handed back to the service.
        QVERIFY(m_session.waitForRequest("POST", "/auth/oauth2/revoke"));
        QVERIFY(!m_session.service().withState([](dev::DevState& s) { return s.revokedTokens; }).empty());
        QVERIFY(m_session.screenshot("profile-signed-out.png"));
    }
};

QTEST_MAIN(TestWorkspaceEndToEnd)
#include "tst_workspace_e2e.moc"
