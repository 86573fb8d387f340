// The workspace screens over a signed-in state and the development service: the home
// screen's links by role and its empty and error states, the members screen's invitation
// form and row controls, the audit log, and the guarded delete.

#include "devservice/LongLists.h"
#include "appstate/SessionWorkflows.h"
#include "support/AppStateHarness.h"
#include "support/Artifacts.h"
#include "ui/AsyncContentView.h"
#include "ui/FormSection.h"
#include "ui/NavigationStack.h"
#include "workspace/audit/AuditLogModel.h"
#include "workspace/audit/WorkspaceAuditView.h"
#include "workspace/home/WorkspaceHomeView.h"
#include "workspace/manage/WorkspaceManageView.h"
#include "workspace/members/MembersListDelegate.h"
#include "workspace/members/MembersListModel.h"
#include "workspace/members/WorkspaceMembersView.h"
#include "stores/workspace/ProfileStore.h"
#include "stores/workspace/WorkspaceStore.h"
#include "support/ItemModelChecks.h"
#include "support/MessageBoxFit.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QApplication>
#include <QTest>

using namespace quelm;
using namespace quelm::test;

namespace {

// Which panel the screen's AsyncContentView shows; the child is dereferenced unchecked, so each
// view passed in must hold one.
AsyncContentView::Shown shown(const QWidget& view) {
    return view.findChild<AsyncContentView*>()->shown();
}

// The links the screen shows.
QStringList linkNames(const QWidget& view) {
    QStringList names;
    // Any button whose object name ends in "Link" counts, in the order findChildren returns them.
    for (auto* link : view.findChildren<QAbstractButton*>()) {
        // isVisibleTo(&view) asks whether the link shows whenever the screen does, so a hidden
        // link, or one under a hidden parent, is left out.
        if (link->objectName().endsWith("Link") && link->isVisibleTo(&view)) {
            names.append(link->objectName());
        }
    }
    return names;
}

// Builds the workspace detail answer for ws_1 with the given role, e.g. detailWithRole("member",
// false) yields
// {"workspace":{"id":"ws_1","slug":"acme","name":"Acme"},"membership":{"workspace_id":"ws_1","user_id":"usr_1","role":"member"},"member_count":3};
// role and name are spliced in unescaped, so neither may hold a quote or backslash.
std::string detailWithRole(const char* role, bool withEmail, const char* name = "Acme") {
    return std::string(R"({"workspace":{"id":"ws_1","slug":"acme","name":")") + name + "\"" +
           (withEmail ? R"(,"quelm_email":"quelm@acme.example")" : "") +
           R"(},"membership":{"workspace_id":"ws_1","user_id":"usr_1","role":")" + role +
           R"("},"member_count":3})";
}

// Clicks at a point of a list row's control.
void clickRow(QListView* list, int row, QRect (*control)(const QRect&)) {
    // The row is scrolled into view first, since only a row inside the viewport has a point that
    // can be clicked.
    list->scrollTo(list->model()->index(row, 0));
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    // control maps the row's rectangle to one control's rectangle, as the delegate's rect
    // functions do; the click lands at its center, in viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, control(rect).center());
}

} // namespace

class TestWorkspaceScreens : public QObject {
    Q_OBJECT
    Session m_session;
    // Rebuilt by every init and released in cleanup, after the slot's own views have gone out of
    // scope.
    std::unique_ptr<AppState> m_state;

    // Resizes and shows any screen at one size and hands ownership back, so each test keeps its
    // view alive for its own length.
    template <typename View> std::unique_ptr<View> show(std::unique_ptr<View> view) {
        view->resize(720, 760);
        view->show();
        return view;
    }

    // Runs the profile load to its end, for tests that need the profile held before a screen
    // exists.
    void loadProfile() { runTask(m_state->profile()->load()); }

private slots:
    void initTestCase() {
        devService();
        // checkShownItemModels() is called once, before the first test.
        checkShownItemModels();
    }

    void init() {
        // Reset first, so the refusal below and what the bootstrap loads belong to this test only.
        resetService();
        // Every test here sees the admin overview refused; the state is built and signed in after
        // this script is in place.
        devService().script("GET", "/v1/admin/overview", plainAnswer(403, R"({"error":"forbidden"})"));
        m_session = Session();
        m_state = m_session.makeState();
        bootstrapSignedIn(m_session, *m_state);
    }

    void cleanup() { m_state.reset(); }

    // ---------------------------------------------------------------- home

    void homeLoadsTheProfileFirst() {
        // The request log is cleared so the order below covers only requests made for this screen.
        devService().clearLog();
        auto home = show(std::make_unique<WorkspaceHomeView>(m_state->profile(), m_state->workspace(),
                                                             *m_state->workflows()));
        QTRY_COMPARE(shown(*home), AsyncContentView::Shown::Content);
        QTRY_VERIFY(home->findChild<QWidget*>("overviewSection"));
        QStringList order;
        for (const auto& r : devService().requests()) {
            // Only these two paths are kept, in the order the service received them.
            if (r.path == "/v1/me/profile" || r.path == "/v1/workspaces/acme") {
                order.append(QString::fromStdString(r.path));
            }
        }
        // The profile comes first, since it names the current workspace whose detail follows.
        QCOMPARE(order, (QStringList{"/v1/me/profile", "/v1/workspaces/acme"}));
        saveArtifact(*home, "workspace-home.png");
    }

    void homeLinksFollowTheRole_data() {
        // role: served in the workspace detail; withEmail adds quelm_email; links: link names
        // expected, in order; shownRole: the role text shown; overviewRows: rows of the overview
        // form.
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("withEmail");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("shownRole");
        QTest::addColumn<int>("overviewRows");
        // In these rows five overview rows go with withEmail true and four with false.
        QTest::newRow("owner") << "owner" << true << QStringList{"membersLink", "auditLink", "manageLink"}
                               << "Owner" << 5;
        QTest::newRow("admin") << "admin" << true << QStringList{"membersLink", "auditLink"} << "Admin" << 5;
        QTest::newRow("member") << "member" << false << QStringList{"membersLink"} << "Member" << 4;
        // "Admin" with a capital is not "admin": it earns only the members link, though the role
        // reads "Admin".
        QTest::newRow("another case is another role")
            << "Admin" << false << QStringList{"membersLink"} << "Admin" << 4;
    }

    void homeLinksFollowTheRole() {
        QFETCH(QString, role);
        QFETCH(bool, withEmail);
        QFETCH(QStringList, links);
        QFETCH(QString, shownRole);
        QFETCH(int, overviewRows);
        // Scripted before the profile loads and before the screen exists, so the detail the screen
        // requests is this one.
        devService().script("GET", "/v1/workspaces/acme",
                            plainAnswer(200, detailWithRole(qPrintable(role), withEmail)));
        loadProfile();
        auto home = show(std::make_unique<WorkspaceHomeView>(m_state->profile(), m_state->workspace(),
                                                             *m_state->workflows()));
        // The service's answer, on a busy machine too. A form added to the shown screen is shown
        // on a later turn, and its links count only once it is.
        QTRY_VERIFY_WITH_TIMEOUT(home->findChild<FormSection*>("overviewSection") &&
                                     home->findChild<FormSection*>("overviewSection")->isVisible(),
                                 30000);
        // Names are compared in full and in order, so an extra link fails as surely as a missing
        // one.
        QCOMPARE(linkNames(*home), links);
        auto* overview = home->findChild<FormSection*>("overviewSection");
        // The overview form's row count, then one of its labels must read the role as shown.
        QCOMPARE(overview->rowCount(), overviewRows);
        const QList<QLabel*> labels = overview->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == shownRole; }));
    }

    // Without a current workspace there is nothing to wait for: the screen says so.
    void homeWithoutACurrentWorkspace_data() {
        // status and profile: the scripted profile answer; expected: the AsyncContentView::Shown
        // value, held as an int.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<int>("expected");
        // A 500 profile gives the error panel; a profile with no memberships and no current
        // workspace gives the empty panel.
        QTest::newRow("profile fails") << 500 << QByteArray("down") << int(AsyncContentView::Shown::Error);
        QTest::newRow("no current workspace")
            << 200 << QByteArray(R"({"memberships":[],"integrations":{"google_connected":false}})")
            << int(AsyncContentView::Shown::Empty);
    }

    void homeWithoutACurrentWorkspace() {
        QFETCH(int, status);
        QFETCH(QByteArray, profile);
        QFETCH(int, expected);
        // Scripted before the screen is made, so the screen's first profile request receives this
        // answer.
        devService().script("GET", "/v1/me/profile", plainAnswer(status, profile.toStdString(), 1));
        devService().clearLog();
        auto home = show(std::make_unique<WorkspaceHomeView>(m_state->profile(), m_state->workspace(),
                                                             *m_state->workflows()));
        QTRY_COMPARE(int(shown(*home)), expected);
        // With no current workspace known, the screen never requests the acme detail.
        QVERIFY(devService().requests("GET", "/v1/workspaces/acme").empty());
        if (status == 500) {
            // The error panel's description includes the HTTP status.
            QVERIFY(home->findChild<QLabel*>("unavailableDescription")->text().contains("500"));
        }
        saveArtifact(*home, QStringLiteral("workspace-home-%1.png").arg(status == 500 ? "error" : "empty"));
        // The panel's button asks for the profile again; now it names a workspace, which loads.
        home->findChild<QPushButton*>("asyncRetry")->click();
        QTRY_COMPARE(int(shown(*home)), int(AsyncContentView::Shown::Content));
        // Two profile requests in all: the first answer and the retry.
        QCOMPARE(devService().requests("GET", "/v1/me/profile").size(), size_t(2));
        QTRY_VERIFY(home->findChild<FormSection*>("overviewSection"));
        // The detail is then requested exactly once, for the workspace the second profile names.
        QCOMPARE(devService().requests("GET", "/v1/workspaces/acme").size(), size_t(1));
    }

    void homeLinkPushesTheMembersScreen() {
        // The stack takes the raw home view as its root; the stack itself is owned by the
        // unique_ptr that show returns.
        auto stack = show(std::make_unique<NavigationStack>(
            new WorkspaceHomeView(m_state->profile(), m_state->workspace(), *m_state->workflows())));
        QTRY_VERIFY(stack->findChild<QAbstractButton*>("membersLink"));
        // The link pushes at once: the depth is 2 right after the click, with no wait.
        QTest::mouseClick(stack->findChild<QAbstractButton*>("membersLink"), Qt::LeftButton);
        QCOMPARE(stack->depth(), 2);
        auto* members = qobject_cast<WorkspaceMembersView*>(stack->top());
        QVERIFY(members);
        // The pushed members screen carries the slug of the current workspace.
        QCOMPARE(members->slug(), QStringLiteral("acme"));
    }

    // News from either store changes the form where it stands: the link that has the keyboard
    // is the same widget afterwards and still has it, whatever else came or went.
    void homeKeepsTheFocusedLink_data() {
        // focused: the object name of the link given the keyboard.
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QByteArray>("reloaded"); // the workspace as fetched again; empty: the profile
        // links: the link names expected afterwards; name: a text the overview must show
        // afterwards.
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("name");
        const QStringList all{"membersLink", "auditLink", "manageLink"};
        QTest::newRow("profile fetched again") << "membersLink" << QByteArray() << all << "Acme";
        QTest::newRow("workspace fetched again")
            << "auditLink" << QByteArray(detailWithRole("owner", true).c_str()) << all << "Acme";
        QTest::newRow("workspace renamed") << "manageLink"
                                           << QByteArray(detailWithRole("owner", true, "Acme Labs").c_str())
                                           << all << "Acme Labs";
        // Lowered to member, the audit and manage links go, while the focused members link is
        // kept.
        QTest::newRow("role lowered: links go, the focused one stays")
            << "membersLink" << QByteArray(detailWithRole("member", false).c_str()) << QStringList{"membersLink"}
            << "Acme";
    }

    void homeKeepsTheFocusedLink() {
        QFETCH(QString, focused);
        QFETCH(QByteArray, reloaded);
        QFETCH(QStringList, links);
        QFETCH(QString, name);
        auto home = show(std::make_unique<WorkspaceHomeView>(m_state->profile(), m_state->workspace(),
                                                             *m_state->workflows()));
        QApplication::setActiveWindow(home.get());
        QVERIFY(QTest::qWaitForWindowActive(home.get()));
        QTRY_VERIFY(home->findChild<QAbstractButton*>(focused));
        // Both stores must be idle before focus is placed, so no pending load rebuilds the form
        // under the test.
        QTRY_VERIFY(!m_state->workspace()->isLoading() && !m_state->profile()->isLoading());
        // A QPointer turns null if the link is deleted, which would mean the form was rebuilt
        // rather than updated.
        QPointer<QWidget> link = home->findChild<QAbstractButton*>(focused);
        link->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), link.data());

        // An empty reloaded value means the profile is fetched again; otherwise the workspace
        // detail is served with that body and reloaded.
        if (reloaded.isEmpty()) {
            runTask(m_state->profile()->load());
        } else {
            devService().script("GET", "/v1/workspaces/acme", plainAnswer(200, reloaded.toStdString()));
            runTask(m_state->workspace()->load("acme"));
        }
        // Queued calls run before the checks, so deferred updates of the form have happened.
        runQueuedCalls();
        QVERIFY(link);
        QCOMPARE(QApplication::focusWidget(), link.data());
        QCOMPARE(linkNames(*home), links);
        const QList<QLabel*> values = home->findChild<FormSection*>("overviewSection")->findChildren<QLabel*>();
        QVERIFY(std::any_of(values.begin(), values.end(), [&](QLabel* l) { return l->text() == name; }));
    }

    // ---------------------------------------------------------------- members

    void blankAddressesOfferNoInvite_data() {
        QTest::addColumn<QString>("typed");
        // offered: whether sendInvite is enabled for the typed text.
        QTest::addColumn<bool>("offered");
        QTest::newRow("empty") << "" << false;
        // Tab and the no-break space count as blanks along with ordinary spaces.
        QTest::newRow("spaces and tabs") << " \t \u00A0" << false;
        // Blanks around an address do not stop the offer; only text with nothing but blanks does.
        QTest::newRow("address with blanks") << "  a@example.com\t" << true;
    }

    void blankAddressesOfferNoInvite() {
        QFETCH(QString, typed);
        QFETCH(bool, offered);
        auto view = show(std::make_unique<WorkspaceMembersView>(m_state->workspace(), "acme"));
        QTRY_COMPARE(shown(*view), AsyncContentView::Shown::Content);
        // setText alone must update the button; no key events are sent.
        view->findChild<QLineEdit*>("inviteEmail")->setText(typed);
        QCOMPARE(view->findChild<QPushButton*>("sendInvite")->isEnabled(), offered);
    }

    // The address goes out trimmed, once, however often the button is pressed meanwhile.
    void sendInviteTrimsAndSendsOnce() {
        // The gate holds the first invitation's answer, so the button can be tried while it is
        // pending.
        auto gate = std::make_shared<dev::Gate>();
        auto view = show(std::make_unique<WorkspaceMembersView>(m_state->workspace(), "acme"));
        QTRY_COMPARE(shown(*view), AsyncContentView::Shown::Content);
        QTRY_VERIFY(!m_state->workspace()->isLoading());
        auto* email = view->findChild<QLineEdit*>("inviteEmail");
        auto* role = view->findChild<QComboBox*>("inviteRole");
        auto* send = view->findChild<QPushButton*>("sendInvite");
        email->setText("  grace.new@example.com ");
        // Selects the role by its item data, not by its shown text.
        role->setCurrentIndex(role->findData("admin"));
        dev::ScriptedResponse held = plainAnswer(200, R"({"invited":[],"failed":[]})", 1);
        held.gate = gate;
        devService().script("POST", "/v1/workspaces/acme/invites", held);
        QTest::mouseClick(send, Qt::LeftButton);
        // One request waits at the gate: the invitation is in flight.
        QTRY_COMPARE(gate->waiting(), 1);
        // While an invitation is pending the button is disabled, so the second click below sends
        // nothing.
        QVERIFY(!send->isEnabled());
        QTest::mouseClick(send, Qt::LeftButton);
        gate->open();
        // A successful invitation clears the address field; the role choice stays as it was.
        QTRY_VERIFY(email->text().isEmpty());
        QCOMPARE(devService().requests("POST", "/v1/workspaces/acme/invites").size(), size_t(1));
        QCOMPARE(role->currentData().toString(), QStringLiteral("admin"));

        // Unscripted, the service keeps the body: the address arrives without its blanks.
        devService().clearLog();
        // Blanks of both kinds on both sides, which must be trimmed before sending.
        email->setText("\t grace.new@example.com  ");
        QTest::mouseClick(send, Qt::LeftButton);
        QTRY_VERIFY(email->text().isEmpty());
        const auto posts = devService().requests("POST", "/v1/workspaces/acme/invites");
        QCOMPARE(posts.size(), size_t(1));
        // The body as logged, byte for byte: the trimmed address and the role still chosen from
        // before.
        QCOMPARE(posts.front().body, std::string(R"({"email":"grace.new@example.com","role":"admin"})"));
        // The new invitation, inv_101, turns up in the model once the list is reloaded; a row
        // above 0 is how these tests check that a row is there.
        QTRY_VERIFY(view->model()->rowOf(MembersListModel::Kind::Invite, "inv_101") > 0);
    }

    // A refused invitation, and one the service answers with the address among the failed ones,
    // keep the address in its field and say what went wrong.
    void failedInviteKeepsTheForm_data() {
        // address: what is typed; refused: whether the service is scripted to answer 422; error:
        // the start of the expected message.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused") << "x@example.com" << true << "Request failed (HTTP 422";
        // Unscripted, the service lists this address among the failed ones, and the message names
        // it with the reason.
        QTest::newRow("listed as failed")
            << "not-an-address" << false << "Could not invite not-an-address: invalid email";
    }

    void failedInviteKeepsTheForm() {
        QFETCH(QString, address);
        QFETCH(bool, refused);
        QFETCH(QString, error);
        if (refused) {
            devService().script("POST", "/v1/workspaces/acme/invites",
                                plainAnswer(422, R"({"error":"bad"})", 1));
        }
        auto view = show(std::make_unique<WorkspaceMembersView>(m_state->workspace(), "acme"));
        QTRY_COMPARE(shown(*view), AsyncContentView::Shown::Content);
        auto* email = view->findChild<QLineEdit*>("inviteEmail");
        email->setText(address);
        QTest::mouseClick(view->findChild<QPushButton*>("sendInvite"), Qt::LeftButton);
        // actionError is set on the workspace store in both ways the invitation can fail.
        QTRY_VERIFY(m_state->workspace()->actionError());
        // The field keeps the address after either failure.
        QCOMPARE(email->text(), address);
        auto* text = view->findChild<QLabel*>("actionErrorText");
        QVERIFY(text->isVisible());
        // Only the start of the message is compared; the full text is printed when it does not
        // match.
        QVERIFY2(text->text().startsWith(error), qPrintable(text->text()));
        // The button comes back enabled once the attempt has ended.
        QTRY_VERIFY(view->findChild<QPushButton*>("sendInvite")->isEnabled());
    }

    void rowControlsActOnTheService() {
        auto view = show(std::make_unique<WorkspaceMembersView>(m_state->workspace(), "acme"));
        // Waits for the list and for inv_1's row, so the clicks below have rows to hit.
        QTRY_VERIFY(view->listView() && view->model()->rowOf(MembersListModel::Kind::Invite, "inv_1") > 0);
        MembersListModel* model = view->model();
        QListView* list = view->listView();

        // A click on the revoke control of inv_1's row takes the invitation away; rowOf gives -1
        // once it is gone.
        clickRow(list, model->rowOf(MembersListModel::Kind::Invite, "inv_1"),
                 &MembersListDelegate::revokeRect);
        QTRY_COMPARE(model->rowOf(MembersListModel::Kind::Invite, "inv_1"), -1);

        // usr_4's row is looked up again after the revoke, since rows below a removed one move up.
        clickRow(list, model->rowOf(MembersListModel::Kind::Member, "usr_4"),
                 &MembersListDelegate::removeRect);
        QTRY_COMPARE(model->rowOf(MembersListModel::Kind::Member, "usr_4"), -1);

        // changeRole is called directly; the new role shows in the row's MemberRoleRole data once
        // the service has answered.
        view->changeRole("usr_3", "admin");
        QTRY_COMPARE(model->index(model->rowOf(MembersListModel::Kind::Member, "usr_3"), 0)
                         .data(MembersListModel::MemberRoleRole)
                         .toString(),
                     QStringLiteral("admin"));
        saveArtifact(*view, "workspace-members.png");
    }

    // The same controls from the keyboard: the list's current row offers them as buttons of
    // their own, next after the list with Tab, named for screen readers. Keys on the row itself
    // press nothing: Space on an invitation revoked it and Delete on a member removed them,
    // with nothing on screen saying so.
    void rowControlsFromTheKeyboard() {
        auto view = show(std::make_unique<WorkspaceMembersView>(m_state->workspace(), "acme"));
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QTRY_VERIFY(view->listView() && view->model()->rowOf(MembersListModel::Kind::Invite, "inv_1") > 0);
        QTRY_VERIFY(!m_state->workspace()->isLoading());
        MembersListModel* model = view->model();
        QListView* list = view->listView();
        // The list itself must take Tab focus, a precondition for the rest of the test.
        QVERIFY(list->focusPolicy() & Qt::TabFocus);
        // Focuses the list and makes the given row current, then waits until the row's controls
        // widget is shown; returns the row's display text, or an empty string when the controls
        // never appear.
        const auto current = [&](MembersListModel::Kind kind, const char* id) {
            list->setFocus(Qt::TabFocusReason);
            list->setCurrentIndex(model->index(model->rowOf(kind, id), 0));
            // Keys reach the row's buttons once they are shown over it, as a user sees them:
            // while the list lays its rows out again after one went, they may be hidden.
            const bool shown = QTest::qWaitFor([&] {
                const QWidget* controls = list->indexWidget(list->currentIndex());
                return controls && controls->isVisible();
            });
            return shown ? list->currentIndex().data(Qt::DisplayRole).toString() : QString();
        };
        // Presses Tab and returns the newly focused widget only if it has the given object name
        // and is visible, else nullptr.
        const auto tabbedTo = [&](const char* name) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            return focused && focused->objectName() == QLatin1String(name) && focused->isVisible() ? focused
                                                                                                   : nullptr;
        };

        // The log is cleared so the checks below see only what these keys send.
        devService().clearLog();
        QVERIFY(!current(MembersListModel::Kind::Invite, "inv_1").isEmpty());
        // Space and Delete pressed on the list itself, on an invitation and then on a member, must
        // send nothing and open no menu.
        QTest::keyClick(list, Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Delete);
        QVERIFY(!current(MembersListModel::Kind::Member, "usr_4").isEmpty());
        QTest::keyClick(list, Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Delete);
        // Waits until every request made so far has reached the service, so an absent DELETE means
        // none was sent.
        waitForRequestsSent(devService());
        QVERIFY(devService().requests("DELETE", "/v1/workspaces/acme/invites/inv_1").empty());
        QVERIFY(devService().requests("DELETE", "/v1/workspaces/acme/members/usr_4").empty());
        QVERIFY(!view->findChild<QMenu*>("rolePickerMenu"));

        const QString email = current(MembersListModel::Kind::Invite, "inv_1");
        QVERIFY(!email.isEmpty());
        // The first Tab after the list reaches the invitation's revoke button.
        QWidget* revoke = tabbedTo("revokeInviteButton");
        QVERIFY(revoke);
        // The accessible name includes the invitation's address, which is its row's display text.
        QVERIFY2(revoke->accessibleName().contains(email), qPrintable(revoke->accessibleName()));
        saveArtifact(*view, "workspace-members-keyboard.png");
        QTest::keyClick(revoke, Qt::Key_Space);
        QTRY_COMPARE(model->rowOf(MembersListModel::Kind::Invite, "inv_1"), -1);
        // The row went with its buttons; the keyboard stays in the list.
        QTRY_COMPARE(QApplication::focusWidget(), list);

        const QString name = current(MembersListModel::Kind::Member, "usr_4");
        QVERIFY(!name.isEmpty());
        // For a member the role picker comes first, then the remove button.
        QVERIFY(tabbedTo("rolePickerButton"));
        QWidget* remove = tabbedTo("removeMemberButton");
        QVERIFY(remove);
        // The remove button's accessible name includes the member's display text.
        QVERIFY2(remove->accessibleName().contains(name), qPrintable(remove->accessibleName()));
        QTest::keyClick(remove, Qt::Key_Space);
        QTRY_COMPARE(model->rowOf(MembersListModel::Kind::Member, "usr_4"), -1);
        QTRY_COMPARE(QApplication::focusWidget(), list);

        // Past the row's buttons Tab leaves the list; back from them it returns to it.
        QVERIFY(!current(MembersListModel::Kind::Member, "usr_3").isEmpty());
        QWidget* picker = tabbedTo("rolePickerButton");
        QVERIFY(picker);
        // Backtab from the first button returns to the list.
        QTest::keyClick(picker, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), list);
        QVERIFY(tabbedTo("rolePickerButton"));
        QVERIFY(tabbedTo("removeMemberButton"));
        // Tab from the last button leaves both the list and its buttons.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!list->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != list);

        QVERIFY(!current(MembersListModel::Kind::Member, "usr_3").isEmpty());
        picker = tabbedTo("rolePickerButton");
        QVERIFY(picker);
        // Space on the picker opens the role menu, found by its object name.
        QTest::keyClick(picker, Qt::Key_Space);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = view->findChild<QMenu*>("rolePickerMenu")) && menu->isVisible());
        // Two steps down and Return pick the entry that the role check below expects to be admin.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_COMPARE(model->index(model->rowOf(MembersListModel::Kind::Member, "usr_3"), 0)
                         .data(MembersListModel::MemberRoleRole)
                         .toString(),
                     QStringLiteral("admin"));
    }

    // The list's current row (where the keyboard acts) stays on its member while the lists
    // change around it: rows change, come and go in place.
    void membersKeepTheCurrentRow_data() {
        // change: a verb and an id, or "invite" alone; current: the member whose row is made
        // current first.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("current"); // the member whose row is current
        QTest::newRow("another member's role changes") << "role usr_4" << "usr_3";
        QTest::newRow("its own role changes") << "role usr_3" << "usr_3";
        QTest::newRow("a member above goes") << "remove usr_2" << "usr_3";
        QTest::newRow("a member below goes") << "remove usr_4" << "usr_3";
        // For invitation changes the current row is usr_8's.
        QTest::newRow("an invitation goes") << "revoke inv_1" << "usr_8";
        QTest::newRow("an invitation comes") << "invite" << "usr_8";
    }

    void membersKeepTheCurrentRow() {
        QFETCH(QString, change);
        QFETCH(QString, current);
        auto view = show(std::make_unique<WorkspaceMembersView>(m_state->workspace(), "acme"));
        QTRY_VERIFY(view->listView() && view->model()->rowOf(MembersListModel::Kind::Invite, "inv_1") > 0);
        QTRY_VERIFY(!m_state->workspace()->isLoading());
        MembersListModel* model = view->model();
        QListView* list = view->listView();
        // Sets the current row without giving the list focus; only the current index is followed.
        list->setCurrentIndex(model->index(model->rowOf(MembersListModel::Kind::Member, current), 0));
        // The row count before the change, to see when rows came or went.
        const int rowsBefore = model->rowCount();

        // words[0] chooses the store call and words[1] is the id it acts on.
        const QStringList words = change.split(' ');
        WorkspaceStore* store = m_state->workspace();
        if (words[0] == "role") {
            // Each change goes through the store directly and runs to its end; QVERIFY checks the
            // task's result.
            QVERIFY(runTask(store->setMemberRole("acme", words[1], "admin")));
        } else if (words[0] == "remove") {
            QVERIFY(runTask(store->removeMember("acme", words[1])));
        } else if (words[0] == "revoke") {
            QVERIFY(runTask(store->revokeInvite("acme", words[1])));
        } else {
            QVERIFY(runTask(store->invite("acme", "new@example.com", "member")));
        }
        // A role change keeps the row count, so it is awaited through the changed role; the others
        // through the count.
        if (words[0] == "role") {
            QTRY_COMPARE(model->index(model->rowOf(MembersListModel::Kind::Member, words[1]), 0)
                             .data(MembersListModel::MemberRoleRole)
                             .toString(),
                         QStringLiteral("admin"));
        } else {
            QTRY_VERIFY(model->rowCount() != rowsBefore);
        }
        QTRY_VERIFY(!store->isLoading());
        // Both the id under the current index and its row number must match the member, so the
        // current row moved with it when rows above came or went.
        QCOMPARE(list->currentIndex().data(MembersListModel::IdRole).toString(), current);
        QCOMPARE(list->currentIndex().row(), model->rowOf(MembersListModel::Kind::Member, current));
    }

    // Thousands of members: their rows are made on a worker, and the screen keeps its spinner
    // until they are in rather than showing an empty list meanwhile.
    void longMembersShowWithTheirRows() {
        // One member more than MembersListModel::kBackgroundRows.
        const int count = int(MembersListModel::kBackgroundRows) + 1;
        // The dev service answers the members route with count members, under the "members" key.
        dev::longlists::answerLong(
            devService(), {"members", "/v1/workspaces/acme/members", {QStringList{"members"}}}, count);
        auto view = show(std::make_unique<WorkspaceMembersView>(m_state->workspace(), "acme"));
        bool emptyListShown = false;
        // After the screen's own handler: what it shows once the members are in.
        connect(m_state->workspace(), &WorkspaceStore::membersChanged, view.get(), [&] {
            // A model of at most one row at this point would mean an empty list was put on screen.
            emptyListShown = emptyListShown || (view->listView() && view->model()->rowCount() <= 1);
        });
        // The model's rows outnumber the members, since it holds rows besides theirs.
        QTRY_VERIFY(view->listView() && view->model()->rowCount() > count);
        QVERIFY(!emptyListShown);
    }

    // Every member but the owner has a role picker and a remove button, whoever views the
    // screen: the service decides, and its refusal shows in the error row.
    void memberControlsWhateverTheViewersRole_data() {
        // slug: the workspace shown; userId: the row acted on; offered: whether it has a role
        // picker and remove control; refusal: text the service's refusal must contain.
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("refusal"); // empty: the service allows it
        // The owner's own row offers neither control.
        QTest::newRow("the owner's own row") << "acme"
                                             << "usr_1" << false << QString();
        QTest::newRow("an owner removing a member") << "acme"
                                                    << "usr_4" << true << QString();
        QTest::newRow("a plain member removing another")
            << "side-project"
            << "usr_11" << true << "only owners and admins can remove members";
        // The service lets a member leave.
        QTest::newRow("a plain member's own row") << "side-project"
                                                  << "usr_1" << true << QString();
    }

    void memberControlsWhateverTheViewersRole() {
        QFETCH(QString, slug);
        QFETCH(QString, userId);
        QFETCH(bool, offered);
        QFETCH(QString, refusal);
        auto view = show(std::make_unique<WorkspaceMembersView>(m_state->workspace(), slug));
        QTRY_VERIFY(view->listView() && view->model()->rowOf(MembersListModel::Kind::Member, userId) > 0);
        QTRY_VERIFY(!m_state->workspace()->isLoading());
        devService().clearLog();
        const int row = view->model()->rowOf(MembersListModel::Kind::Member, userId);
        // A click where the role picker sits; a menu named rolePickerMenu appears only when the
        // row offers one.
        clickRow(view->listView(), row, &MembersListDelegate::rolePickerRect);
        auto* menu = view->findChild<QMenu*>("rolePickerMenu");
        QCOMPARE(menu != nullptr, offered);
        if (menu) {
            menu->close();
        }
        // Then a click on the remove control of the same row.
        clickRow(view->listView(), row, &MembersListDelegate::removeRect);
        const std::string path = ("/v1/workspaces/" + slug + "/members/" + userId).toStdString();
        if (!offered) {
            // With no control offered nothing may be sent; every request made is awaited before
            // checking.
            waitForRequestsSent(devService());
            QVERIFY(devService().requests("DELETE", path).empty());
            return;
        }
        // Otherwise the DELETE is sent whatever the viewer's role, and the service's answer
        // decides the rest.
        QTRY_VERIFY(!devService().requests("DELETE", path).empty());
        if (refusal.isEmpty() && userId == "usr_1") {
            // Gone from the workspace, the viewer may no longer list it: the lists stay as held.
            QTRY_VERIFY(!m_state->workspace()->isLoading());
            // Leaving raises no error.
            QVERIFY(!m_state->workspace()->actionError());
        } else if (refusal.isEmpty()) {
            // An allowed removal takes the row away.
            QTRY_COMPARE(view->model()->rowOf(MembersListModel::Kind::Member, userId), -1);
            QVERIFY(!m_state->workspace()->actionError());
        } else {
            // A refusal sets actionError with the service's message and shows it, and the row
            // stays.
            QTRY_VERIFY(m_state->workspace()->actionError());
            QVERIFY(m_state->workspace()->actionError()->contains(refusal));
            QVERIFY(view->findChild<QLabel*>("actionErrorText")->isVisible());
            QVERIFY(view->model()->rowOf(MembersListModel::Kind::Member, userId) > 0);
        }
        if (slug == "side-project" && userId == "usr_11") {
            // The service keeps the invitations from plain members: no section for them.
            QCOMPARE(view->model()->rowOf(MembersListModel::Kind::Header, QString()), 0);
            QCOMPARE(view->model()->rowCount(), 5);
            saveArtifact(*view, "workspace-members-as-member.png");
        }
    }

    // ---------------------------------------------------------------- audit

    void auditCaption_data() {
        // entry: one audit entry as JSON; caption: what AuditLogModel::caption makes of it.
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("caption");
        // Actor, target type and created_at are joined by " · "; created_at is shown as given, not
        // parsed.
        QTest::newRow("all three")
            << QByteArray(
                   R"({"id":1,"action":"a","actor_email":"a@x","target_type":"invite","created_at":"not a time"})")
            << QString::fromUtf8("a@x \u00B7 invite \u00B7 not a time");
        // Without an actor the caption begins with the separator instead of dropping it.
        QTest::newRow("no actor starts with the dot")
            << QByteArray(R"({"id":1,"action":"a","target_type":"member"})")
            << QString::fromUtf8("\u00B7 member");
        // Metadata and target_id do not appear in the caption, so an entry with only those and an
        // action has an empty one.
        QTest::newRow("only an action")
            << QByteArray(R"({"id":1,"action":"a","metadata":{"k":1},"target_id":"t"})") << QString();
    }

    void auditCaption() {
        QFETCH(QByteArray, entry);
        QFETCH(QString, caption);
        // The entry is wrapped into a response body and decoded the way the audit view receives
        // it.
        const auto log = sharedJSONDecoder().decode<AuditLogResponse>(R"({"entries":[)" + entry + "]}");
        QCOMPARE(AuditLogModel::caption(log.entries.first()), caption);
    }

    void auditListsTheEntries() {
        auto view = show(std::make_unique<WorkspaceAuditView>(m_state->workspace(), "acme"));
        QTRY_COMPARE(shown(*view), AsyncContentView::Shown::Content);
        // The service's acme log fills 100 rows.
        QCOMPARE(view->model()->rowCount(), 100);
        // The first row's text is the action of the first entry in the service's stored audit
        // array for acme.
        QCOMPARE(view->listView()->model()->index(0, 0).data().toString(),
                 devService().withState([](dev::DevState& s) {
                     return s.extras["workspaces"]
                         .value("acme")
                         .toObject()
                         .value("audit")
                         .toArray()
                         .first()
                         .toObject()
                         .value("action")
                         .toString();
                 }));
        saveArtifact(*view, "workspace-audit.png");
    }

    void auditEmptyAndRefused_data() {
        // status and body: the scripted audit answer; expected: the panel, held as an int.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << 200 << QByteArray(R"({"entries":[]})")
                               << int(AsyncContentView::Shown::Empty);
        QTest::newRow("refused") << 403 << QByteArray(R"({"error":"no"})")
                                 << int(AsyncContentView::Shown::Error);
    }

    void auditEmptyAndRefused() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, expected);
        devService().script("GET", "/v1/workspaces/acme/audit", plainAnswer(status, body.toStdString()));
        auto view = show(std::make_unique<WorkspaceAuditView>(m_state->workspace(), "acme"));
        QTRY_COMPARE(int(shown(*view)), expected);
        auto* title = view->findChild<QLabel*>("unavailableTitle");
        // The panel's title tells an empty log from a failure.
        QCOMPARE(title->text(),
                 status == 200 ? QStringLiteral("No audit entries") : QStringLiteral("Something went wrong"));
        // Both panels offer the retry button.
        QVERIFY(view->findChild<QPushButton*>("asyncRetry"));
        saveArtifact(*view, QStringLiteral("workspace-audit-%1.png").arg(status == 200 ? "empty" : "error"));
    }

    // ---------------------------------------------------------------- manage

    void deleteNeedsTheExactName_data() {
        QTest::addColumn<QString>("name");
        // name: the workspace name the manage screen is given; typed: the confirmation text;
        // enabled: whether delete may be pressed.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("exact") << "Acme"
                               << "Acme" << true;
        // Case matters.
        QTest::newRow("other case") << "Acme"
                                    << "acme" << false;
        // So does a trailing blank: the typed text is not trimmed.
        QTest::newRow("trailing space") << "Acme"
                                        << "Acme " << false;
        // A precomposed letter and the same letter with a combining accent count as equal, so the
        // two texts are compared in a normalized form.
        QTest::newRow("canonically equivalent")
            << QString::fromUtf8("Caf\u00E9") << QString::fromUtf8("Cafe\u0301") << true;
        // An empty name matched by an empty field enables delete.
        QTest::newRow("empty name") << ""
                                    << "" << true;
    }

    void deleteNeedsTheExactName() {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        auto view = show(
            std::make_unique<WorkspaceManageView>(m_state->workspace(), *m_state->workflows(), "acme", name));
        // setText alone must update the button.
        view->findChild<QLineEdit*>("confirmName")->setText(typed);
        QCOMPARE(view->findChild<QPushButton*>("deleteWorkspace")->isEnabled(), enabled);
    }

    // The button looks different while it cannot be used.
    void disabledDeleteLooksDisabled() {
        auto view = show(std::make_unique<WorkspaceManageView>(m_state->workspace(), *m_state->workflows(),
                                                               "acme", "Acme"));
        auto* button = view->findChild<QPushButton*>("deleteWorkspace");
        view->findChild<QLineEdit*>("confirmName")->setText("Acme");
        QVERIFY(button->isEnabled());
        // An image of the button while enabled, to compare with one taken after the field is
        // cleared.
        const QImage enabled = button->grab().toImage();
        view->findChild<QLineEdit*>("confirmName")->clear();
        QVERIFY(!button->isEnabled());
        // The two renderings must differ.
        QVERIFY(button->grab().toImage() != enabled);
    }

    // Cancelled from the keyboard, as the box opens.
    void cancelSendsNothing() {
        auto view = show(std::make_unique<WorkspaceManageView>(m_state->workspace(), *m_state->workflows(),
                                                               "acme", "Acme"));
        view->findChild<QLineEdit*>("confirmName")->setText("Acme");
        QTest::mouseClick(view->findChild<QPushButton*>("deleteWorkspace"), Qt::LeftButton);
        // Pressing delete with the right name opens the confirmation box, held by the view while
        // it is open.
        QTRY_VERIFY(view->confirmation() && view->confirmation()->isVisible());
        saveArtifact(*view->confirmation(), "workspace-manage-confirm.png");
        // It opens on Cancel, which Return presses.
        QWidget* focused = view->confirmation()->focusWidget();
        QVERIFY(focused);
        QCOMPARE(focused->objectName(), QStringLiteral("cancelDeleteButton"));
        QTest::keyClick(focused, Qt::Key_Return);
        // confirmation() returns null once the box has closed.
        QTRY_VERIFY(!view->confirmation());
        // All requests are awaited, so an absent DELETE means none was sent.
        waitForRequestsSent(devService());
        QVERIFY(devService().requests("DELETE", "/v1/workspaces/acme").empty());
        // Cancelling leaves the typed name in place.
        QCOMPARE(view->findChild<QLineEdit*>("confirmName")->text(), QStringLiteral("Acme"));
    }

    // The confirmation asks its question in full and names the workspace, in a box sized to
    // its text: a long name wraps, a name without breaks too, none is cut.
    void confirmationNamesTheWorkspace_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("short") << "Acme";
        QTest::newRow("many words")
            << "The research and engineering departments of Acme, their partners and their guests";
        // A single 120-letter word with no place to break.
        QTest::newRow("one long word") << QString("Supercalifragilistic").repeated(6);
    }

    void confirmationNamesTheWorkspace() {
        QFETCH(QString, name);
        auto view = show(
            std::make_unique<WorkspaceManageView>(m_state->workspace(), *m_state->workflows(), "acme", name));
        view->findChild<QLineEdit*>("confirmName")->setText(name);
        QTest::mouseClick(view->findChild<QPushButton*>("deleteWorkspace"), Qt::LeftButton);
        QTRY_VERIFY(view->confirmation() && view->confirmation()->isVisible());
        QMessageBox* box = view->confirmation();
        // The main text is the fixed question; the name is in the informative text.
        QCOMPARE(box->text(), QStringLiteral("Delete this workspace?"));
        QString detail = box->informativeText();
        // Zero-width spaces are removed before searching, since the box's text may carry them
        // between characters of the name.
        detail.remove(QChar(0x200B));
        QVERIFY2(detail.contains(name), qPrintable(detail));
        // unfitText returns an empty string once all the box's text fits it.
        QTRY_COMPARE(unfitText(*box), QString());
        saveArtifact(
            *box,
            QStringLiteral("workspace-manage-confirm-%1.png").arg(QTest::currentDataTag()).replace(' ', '-'));
        // Rejected so the box does not stay open past the test.
        box->reject();
    }

    // Deleting the current workspace moves the user: identity, profile and stores follow.
    void deleteRefreshesIdentityAndStores() {
        // Profile and acme members are loaded first, so the checks below can see them replaced and
        // dropped.
        loadProfile();
        runTask(m_state->workspace()->loadMembers("acme"));
        auto view = show(std::make_unique<WorkspaceManageView>(m_state->workspace(), *m_state->workflows(),
                                                               "acme", "Acme"));
        // Cleared so the counts below cover only the delete and what follows it.
        devService().clearLog();
        view->findChild<QLineEdit*>("confirmName")->setText("Acme");
        QTest::mouseClick(view->findChild<QPushButton*>("deleteWorkspace"), Qt::LeftButton);
        QTRY_VERIFY(view->confirmation());
        QTest::mouseClick(view->confirmation()->findChild<QPushButton*>("confirmDeleteButton"), Qt::LeftButton);
        // After the delete the app moves to the Profile section.
        QTRY_COMPARE(m_state->selectedSection(), AppState::Section::Profile);
        QCOMPARE(devService().requests("DELETE", "/v1/workspaces/acme").size(), size_t(1));
        // One DELETE and one GET /v1/me: the identity is fetched again exactly once.
        QCOMPARE(devService().requests("GET", "/v1/me").size(), size_t(1));
        // The session's current workspace becomes ws_2, the one left.
        QCOMPARE(m_state->session()->currentWorkspace()->id, QStringLiteral("ws_2"));
        // The members held for acme are dropped.
        QCOMPARE(m_state->workspace()->members("acme"), std::nullopt);
        QCOMPARE(m_state->profile()->profile()->currentWorkspace->slug, QStringLiteral("side-project"));
        // The profile is fetched again, with side-project current and a single membership.
        QCOMPARE(m_state->profile()->profile()->memberships.size(), 1);
    }

    void refusedDeleteStaysWithItsError() {
        devService().script("DELETE", "/v1/workspaces/acme", plainAnswer(403, R"({"error":"no"})"));
        auto view = show(std::make_unique<WorkspaceManageView>(m_state->workspace(), *m_state->workflows(),
                                                               "acme", "Acme"));
        view->findChild<QLineEdit*>("confirmName")->setText("Acme");
        // askToDelete opens the same confirmation as the button does.
        view->askToDelete();
        QTRY_VERIFY(view->confirmation());
        QTest::mouseClick(view->confirmation()->findChild<QPushButton*>("confirmDeleteButton"), Qt::LeftButton);
        QTRY_VERIFY(m_state->workspace()->actionError());
        // The store's error keeps the HTTP status in its text.
        QVERIFY(m_state->workspace()->actionError()->startsWith("Request failed (HTTP 403"));
        QTRY_VERIFY(view->findChild<QLabel*>("actionErrorText")->isVisible());
        // A refused delete leaves the section where it was, Chat.
        QCOMPARE(m_state->selectedSection(), AppState::Section::Chat);
        // Delete can be pressed again afterwards.
        QTRY_VERIFY(view->findChild<QPushButton*>("deleteWorkspace")->isEnabled());
        saveArtifact(*view, "workspace-manage-error.png");
    }
};

// QTEST_MAIN supplies main; the moc include brings in the meta-object code that Q_OBJECT needs for
// a class declared in this .cpp.
QTEST_MAIN(TestWorkspaceScreens)
#include "tst_workspacescreens.moc"
