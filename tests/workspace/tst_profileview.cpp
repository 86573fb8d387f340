// The profile screen over a signed-in state and the development service: what it shows of
// the profile, the workspace switch (one at a time) and sign-out.

#include "workspace/profile/ProfileView.h"
#include "ui/FocusHandOff.h"

#include "appstate/SessionWorkflows.h"
#include "support/AppStateHarness.h"
#include "support/Artifacts.h"
#include "devservice/LongLists.h"
#include "ui/AsyncContentView.h"
#include "stores/workspace/ProfileStore.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace quelm;
using namespace quelm::test;

namespace {

// The profile endpoint, scripted by several tests and also used to pick the long-list route whose
// path matches it.
const char* kProfile = "/v1/me/profile";

// Which panel the view's AsyncContentView shows; the child is dereferenced unchecked, so every
// ProfileView passed here must contain one.
AsyncContentView::Shown shown(const ProfileView& view) {
    return view.findChild<AsyncContentView*>()->shown();
}

// The label's text, "<none>" without a label shown.
QString labelText(const QWidget& root, const char* name) {
    auto* label = root.findChild<QLabel*>(name);
    // A label that exists but is hidden reads the same as a missing one, so expectations need not
    // know whether the view hides a field or never builds it.
    return label && !label->isHidden() ? label->text() : QStringLiteral("<none>");
}

// The workspace row's switch button while it offers the switch.
QPushButton* switchButtonOf(const QWidget& root, const QString& workspaceId) {
    // Rows are found by the object name "membership:" plus the workspace id; a missing row, a
    // missing button and a hidden button all give nullptr, which lets QTRY_VERIFY wait until the
    // button is offered.
    auto* row = root.findChild<QWidget*>("membership:" + workspaceId);
    auto* button = row ? row->findChild<QPushButton*>("switchButton") : nullptr;
    return button && !button->isHidden() ? button : nullptr;
}

QStringList conversationIds(const AppState& state) {
    QStringList ids;
    // A state without conversations yields an empty list through value_or rather than failing.
    for (const ConversationSummary& c : state.conversations().value_or(QList<ConversationSummary>())) {
        ids.append(c.id);
    }
    // Sorted so that two snapshots compare equal whatever order the store holds them in.
    ids.sort();
    return ids;
}

// A third workspace, so that two switches can be asked for at once.
void addThirdWorkspace() {
    devService().withState([](dev::DevState& s) {
        // toArray hands back a copy, so the array is changed and then written back with insert;
        // appending alone would leave the dev state as it was.
        QJsonArray ws = s.me.value("workspaces").toArray();
        // The new entry has the same fields as the service's own entries: id, slug, name and role.
        ws.append(QJsonObject{{"id", "ws_3"}, {"slug", "lab"}, {"name", "Lab"}, {"role", "admin"}});
        s.me.insert("workspaces", ws);
    });
}

// The texts of a workspace row, top to bottom.
QStringList rowTexts(const QWidget& root, const QString& workspaceId) {
    QStringList texts;
    if (auto* row = root.findChild<QWidget*>("membership:" + workspaceId)) {
        for (QLabel* label : row->findChildren<QLabel*>()) {
            // Empty labels are skipped, so the list holds only texts a user reads; an absent row
            // gives an empty list, which the "leave" case below expects.
            if (!label->text().isEmpty()) {
                texts.append(label->text());
            }
        }
    }
    return texts;
}

} // namespace

class TestProfileView : public QObject {
    Q_OBJECT
    Session m_session;
    // Rebuilt in every init and released in cleanup, after the slot's own view has already gone
    // out of scope, so no view outlives the stores it reads.
    std::unique_ptr<AppState> m_state;

    // Builds the screen over the current state's profile store and workflows and shows it at a
    // fixed size; the caller owns the view, and the state must outlive it.
    std::unique_ptr<ProfileView> showView() {
        auto view = std::make_unique<ProfileView>(m_state->profile(), *m_state->workflows());
        view->resize(640, 720);
        view->show();
        return view;
    }

private slots:
    // devService() is called once before any test, ahead of the reset in each init.
    void initTestCase() { devService(); }

    void init() {
        // The reset comes first, so the script that follows and everything the state loads
        // afterwards belong to this test alone.
        resetService();
        // The admin overview is refused for every test of this screen; the state is built and
        // signed in only after this, so its bootstrap already gets the refusal.
        devService().script("GET", "/v1/admin/overview", plainAnswer(403, R"({"error":"forbidden"})"));
        m_session = Session();
        m_state = m_session.makeState();
        bootstrapSignedIn(m_session, *m_state);
    }

    void cleanup() { m_state.reset(); }

    void showsTheUserAndTheCurrentWorkspace() {
        auto view = showView();
        // Content must be shown before any label is read, since the labels belong to the loaded
        // form.
        QTRY_COMPARE(shown(*view), AsyncContentView::Shown::Content);
        QCOMPARE(labelText(*view, "profileName"), QStringLiteral("Ada Lovelace"));
        QCOMPARE(labelText(*view, "profileEmail"), QStringLiteral("ada@example.com"));
        QVERIFY(view->findChild<QWidget*>("currentWorkspaceSection"));
        // The demo's Google integration is connected; the profile reports what it holds.
        QCOMPARE(labelText(*view, "googleStatus"), QStringLiteral("Connected"));
        // The current workspace is marked; the other offers a switch.
        QVERIFY(view->findChild<QWidget*>("membership:ws_1")->findChild<QLabel*>("currentMark"));
        // ws_2 is not the current workspace, so its row has a visible switch button.
        QVERIFY(switchButtonOf(*view, "ws_2"));
        saveArtifact(*view, "profile.png");
    }

    void profileVariants_data() {
        // Each row gives the profile body to serve and what the form should then show: name,
        // email, whether the current-workspace section is visible, and the titles of its visible
        // rows.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("currentSection");
        QTest::addColumn<QStringList>("rowTitles");

        // One membership, written as a JSON fragment without braces so each row can splice it into
        // its own body.
        const QByteArray memberships =
            R"("memberships":[{"workspace_id":"w1","workspace_slug":"acme","workspace_name":"Acme","role":"ADMIN"}])";
        // Without a user the name label reads "—" and the email label is not shown; with no
        // current workspace the section is hidden as well.
        QTest::newRow("no user") << QByteArray("{" + memberships +
                                               R"(,"integrations":{"google_connected":true}})")
                                 << "—"
                                 << "<none>" << false << QStringList();
        // With no display_name the email fills the name label too; current_membership adds the
        // Role row, four titles in all.
        QTest::newRow("no display name: the address twice")
            << QByteArray(R"({"user":{"id":"u","email":"u@x"},)" + memberships +
                          R"(,"current_workspace":{"id":"w1","slug":"acme","name":"Acme"},
                              "current_membership":{"workspace_id":"w1","workspace_slug":"acme","workspace_name":"Acme","role":"ADMIN"},
                              "integrations":{"google_connected":true}})")
            << "u@x"
            << "u@x" << true << QStringList{"Name", "Slug", "Role", "Google"};
        // current_workspace without current_membership: the section has no Role row and keeps
        // three titles.
        QTest::newRow("current workspace without membership")
            << QByteArray(
                   R"({"user":{"id":"u","email":"u@x","display_name":"U"},)" + memberships +
                   R"(,"current_workspace":{"id":"w1","slug":"acme","name":"Acme"},"integrations":{"google_connected":false}})")
            << "U"
            << "u@x" << true << QStringList{"Name", "Slug", "Google"};
    }

    void profileVariants() {
        QFETCH(QByteArray, body);
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(bool, currentSection);
        QFETCH(QStringList, rowTitles);
        // Scripted before the view exists, so its very first profile load receives this body.
        devService().script("GET", kProfile, plainAnswer(200, body.toStdString()));
        auto view = showView();
        QTRY_COMPARE(shown(*view), AsyncContentView::Shown::Content);
        // Retried rather than compared once, since the labels may still be filling in when Content
        // first shows.
        QTRY_COMPARE(labelText(*view, "profileName"), name);
        QCOMPARE(labelText(*view, "profileEmail"), email);
        auto* section = view->findChild<QWidget*>("currentWorkspaceSection");
        QCOMPARE(section && !section->isHidden(), currentSection);
        if (currentSection) {
            QStringList titles;
            for (QLabel* l : section->findChildren<QLabel*>("formRowTitle")) {
                // A title counts only while its row widget is visible, so rows the form keeps but
                // hides stay out of the list.
                if (!l->parentWidget()->isHidden()) {
                    titles.append(l->text());
                }
            }
            QCOMPARE(titles, rowTitles);
        }
    }

    void failedFirstLoadShowsTheError() {
        // A 500 on the first load leaves nothing to show but the error panel and its retry button.
        devService().script("GET", kProfile, plainAnswer(500, "boom"));
        auto view = showView();
        QTRY_COMPARE(shown(*view), AsyncContentView::Shown::Error);
        QVERIFY(view->findChild<QPushButton*>("asyncRetry"));
        // clearScripts also drops the 403 for the admin overview set in init, so that script is
        // added again before the retry.
        devService().clearScripts();
        devService().script("GET", "/v1/admin/overview", plainAnswer(403, "{}"));
        // With the 500 gone, the retry reaches the service's own profile and the panel turns to
        // Content.
        QTest::mouseClick(view->findChild<QPushButton*>("asyncRetry"), Qt::LeftButton);
        QTRY_COMPARE(shown(*view), AsyncContentView::Shown::Content);
    }

    // The switch moves the mark, and the conversation list follows the workspace.
    void switchMovesToTheOtherWorkspace() {
        auto view = showView();
        QTRY_VERIFY(switchButtonOf(*view, "ws_2"));
        // The conversation list is loaded before the switch, giving a baseline that must change
        // afterwards.
        runTask(m_state->conversationList()->load());
        const QStringList before = conversationIds(*m_state);
        // Counts authStatusChanged from the session; the switch must emit it at least once.
        QSignalSpy identity(m_state->session(), &SessionStatus::authStatusChanged);
        QTest::mouseClick(switchButtonOf(*view, "ws_2"), Qt::LeftButton);
        // switchingTo returns to nullopt once the switch has ended, whatever its outcome; every
        // check below relies on that point.
        QTRY_COMPARE(view->switchingTo(), std::nullopt);
        QCOMPARE(m_state->session()->currentWorkspace()->id, QStringLiteral("ws_2"));
        QVERIFY(identity.count() >= 1);
        QTRY_VERIFY(view->findChild<QWidget*>("membership:ws_2") &&
                    view->findChild<QWidget*>("membership:ws_2")->findChild<QLabel*>("currentMark"));
        QVERIFY(switchButtonOf(*view, "ws_1"));
        // Retried because the conversation list reloads after the workspace changes, not in the
        // same step.
        QTRY_VERIFY(conversationIds(*m_state) != before);
        QVERIFY(!conversationIds(*m_state).isEmpty());
        QCOMPARE(view->switchError(), std::nullopt);
    }

    // A switch pressed from the keyboard: while it runs the keyboard is never on "Sign out" (the
    // next Space would sign out); afterwards it is where the screen is entered, not on the
    // "Switch" beside the workspace now current (one more Space would switch back). Tab goes down
    // the rows and on to "Sign out" below them.
    void keyboardAfterASwitch() {
        addThirdWorkspace();
        auto view = showView();
        // The row on screen: a form replaced after a spinner lingers until deleted.
        const auto switchOf = [&view](const QString& workspaceId) -> QWidget* {
            for (QWidget* row : view->findChildren<QWidget*>("membership:" + workspaceId)) {
                // Only a visible row counts; the first visible match wins, and nullptr means no
                // row for that workspace is on screen yet.
                if (row->isVisible()) {
                    return row->findChild<QPushButton*>("switchButton");
                }
            }
            return nullptr;
        };
        // The window is made active and awaited so focus changes and key clicks reach its widgets.
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // ws_3 appears only once the entry added by addThirdWorkspace has been loaded, so waiting
        // for its Switch means the whole list is built.
        QTRY_VERIFY(switchOf("ws_3"));
        const auto signOut = [&view] {
            // Same rule as switchOf: the visible sign-out button, in case an older copy lingers.
            for (QPushButton* button : view->findChildren<QPushButton*>("signOutButton")) {
                if (button->isVisible()) {
                    return button;
                }
            }
            return static_cast<QPushButton*>(nullptr);
        };
        // The Tab order under test: ws_2's Switch, then ws_3's, then Sign out below the rows.
        switchOf("ws_2")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), switchOf("ws_3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), signOut());

        // Where the screen is entered, as the sidebar's row is in the main window.
        auto* entrance = new QPushButton(QStringLiteral("Profile"), view.get());
        entrance->setObjectName(QStringLiteral("entrance"));
        entrance->show();
        // Hands the entrance to FocusHandOff as the view's fallback; the check at the end expects
        // the keyboard to land here after the switch.
        FocusHandOff::setFallback(view.get(), entrance);
        switchOf("ws_2")->setFocus(Qt::TabFocusReason);
        // The key press alone starts the switch: switchingTo is already set when the next line
        // runs, before any event loop turn.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(view->switchingTo());
        // While the switch runs some widget must have focus, and it must not be Sign out.
        QVERIFY(QApplication::focusWidget() && QApplication::focusWidget() != signOut());
        QTRY_COMPARE(view->switchingTo(), std::nullopt);
        QCOMPARE(m_state->session()->currentWorkspace()->id, QStringLiteral("ws_2"));
        // Not on the next "Switch", which one more Space would press: back at the entrance.
        QTRY_VERIFY(!m_state->profile()->isLoading() && switchOf("ws_1"));
        QCOMPARE(QApplication::focusWidget(), entrance);
        QVERIFY(QApplication::focusWidget() != switchOf("ws_1"));
    }

    // While one switch runs, no second one can start: both would race for the identity.
    void oneSwitchAtATime() {
        addThirdWorkspace();
        // The gate holds the switch's answer until it is opened, so the test can act while the
        // first switch is still pending.
        auto gate = std::make_shared<dev::Gate>();
        dev::ScriptedResponse held = plainAnswer(200, R"({"ok":true})", 1);
        held.gate = gate;
        devService().script("POST", "/v1/workspaces/switch", held);
        auto view = showView();
        QTRY_VERIFY(switchButtonOf(*view, "ws_3"));
        QTest::mouseClick(switchButtonOf(*view, "ws_2"), Qt::LeftButton);
        // One request waits at the gate: the first switch has reached the service and has no
        // answer yet.
        QTRY_COMPARE(gate->waiting(), 1);
        QCOMPARE(view->switchingTo(), QStringLiteral("ws_2"));
        // The row being switched to carries a switchSpinner while the switch runs.
        QVERIFY(view->findChild<QWidget*>("membership:ws_2")->findChild<QWidget*>("switchSpinner"));
        // Other rows keep their buttons visible but disabled during a switch.
        QVERIFY(!switchButtonOf(*view, "ws_3")->isEnabled());
        // A click on the disabled button must send nothing; the POST count below proves it.
        QTest::mouseClick(switchButtonOf(*view, "ws_3"), Qt::LeftButton);
        gate->open();
        QTRY_COMPARE(view->switchingTo(), std::nullopt);
        // Exactly one POST to the switch endpoint after both clicks.
        QCOMPARE(devService().requests("POST", "/v1/workspaces/switch").size(), size_t(1));
        // Once the switch ends, ws_3 is offered again and can be pressed.
        QTRY_VERIFY(switchButtonOf(*view, "ws_3") && switchButtonOf(*view, "ws_3")->isEnabled());
    }

    // A profile fetched again changes the form where it stands: the control that has the keyboard
    // is the same widget afterwards and still has it, while rows change, come and go around it.
    void keepsTheFocusedControl_data() {
        QTest::addColumn<QString>("focused"); // a workspace's switch button, else the sign-out button
        // change: empty for a plain reload, "rename" renames the second workspace, "join" adds
        // ws_3, "leave" removes the second one.
        QTest::addColumn<QString>("change");
        // rows: ids of the membership rows expected afterwards, sorted; secondRow: the label texts
        // of ws_2's row, empty once that row is gone.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("secondRow");
        // ws_2's texts as the dev service serves it: the name, then slug and role joined by a
        // middle dot.
        const QStringList side{"Side Project", QString::fromUtf8("side-project \u00B7 Member")};
        QTest::newRow("switch, nothing changed") << "ws_2" << "" << QStringList{"ws_1", "ws_2"} << side;
        QTest::newRow("sign-out, nothing changed") << "" << "" << QStringList{"ws_1", "ws_2"} << side;
        QTest::newRow("switch, its workspace renamed")
            << "ws_2"
            << "rename" << QStringList{"ws_1", "ws_2"}
            << QStringList{"Side Lab", QString::fromUtf8("side-project \u00B7 Member")};
        QTest::newRow("switch, a workspace joined") << "ws_2"
                                                    << "join" << QStringList{"ws_1", "ws_2", "ws_3"} << side;
        // Only the sign-out button can keep focus here, since ws_2's Switch goes with its row.
        QTest::newRow("sign-out, a workspace left") << ""
                                                    << "leave" << QStringList{"ws_1"} << QStringList();
    }

    void keepsTheFocusedControl() {
        QFETCH(QString, focused);
        QFETCH(QString, change);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, secondRow);
        auto view = showView();
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // Waiting for the switch button and for loading to end means the form has settled before
        // focus is placed.
        QTRY_VERIFY(switchButtonOf(*view, "ws_2"));
        QTRY_VERIFY(!m_state->profile()->isLoading());
        // A QPointer turns null if the widget is deleted, so the check after the reload tells a
        // kept widget from a rebuilt one; the cast gives both branches of the conditional the same
        // type.
        QPointer<QWidget> control = focused.isEmpty()
                                        ? static_cast<QWidget*>(view->findChild<QPushButton*>("signOutButton"))
                                        : switchButtonOf(*view, focused);
        control->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), control.data());

        if (change == "join") {
            addThirdWorkspace();
        } else if (!change.isEmpty()) {
            // Index 1 of the service's workspace list is ws_2, the row the expectations follow.
            devService().withState([&change](dev::DevState& s) {
                QJsonArray ws = s.me.value("workspaces").toArray();
                if (change == "leave") {
                    ws.removeAt(1);
                } else {
                    QJsonObject second = ws.at(1).toObject();
                    second.insert("name", "Side Lab");
                    ws.replace(1, second);
                }
                s.me.insert("workspaces", ws);
            });
        }
        // The profile is fetched again to completion, then queued calls run, so deferred updates
        // of the form happen before the checks.
        runTask(m_state->profile()->load());
        runQueuedCalls();
        // Null here would mean the focused control was deleted and made anew rather than updated
        // in place.
        QVERIFY(control);
        QCOMPARE(QApplication::focusWidget(), control.data());
        // Matches every object name that begins with "membership:"; static, so the pattern is
        // built once.
        static const QRegularExpression row(QStringLiteral("^membership:"));
        QStringList shownRows;
        for (QWidget* w : view->findChildren<QWidget*>(row)) {
            // Strips the prefix and leaves the workspace id, e.g. "membership:ws_2" gives "ws_2".
            shownRows.append(w->objectName().mid(int(qstrlen("membership:"))));
        }
        shownRows.sort();
        QCOMPARE(shownRows, rows);
        QCOMPARE(rowTexts(*view, "ws_2"), secondRow);
    }

    void failedSwitchShowsItsError() {
        // The switch is refused with 403; the later checks expect the current workspace unchanged.
        devService().script("POST", "/v1/workspaces/switch",
                            plainAnswer(403, R"({"error":"not allowed"})", 1));
        auto view = showView();
        QTRY_VERIFY(switchButtonOf(*view, "ws_2"));
        QTest::mouseClick(switchButtonOf(*view, "ws_2"), Qt::LeftButton);
        QTRY_VERIFY(view->switchError());
        // The message keeps the HTTP status, in the form "Request failed (HTTP 403".
        QVERIFY(view->switchError()->startsWith("Request failed (HTTP 403"));
        // The error row shows the very same text that switchError holds.
        QTRY_COMPARE(labelText(*view, "actionErrorText"), *view->switchError());
        // After the failure ws_2 still offers its switch, so it can be tried again.
        QVERIFY(switchButtonOf(*view, "ws_2"));
        QCOMPARE(m_state->session()->currentWorkspace()->id, QStringLiteral("ws_1"));
    }

    void signOutSignsOutAtOnce() {
        auto view = showView();
        QTRY_VERIFY(view->findChild<QPushButton*>("signOutButton"));
        // One click signs out, with no confirmation step.
        QTest::mouseClick(view->findChild<QPushButton*>("signOutButton"), Qt::LeftButton);
        QTRY_COMPARE(m_state->session()->authStatus().kind, AuthStatus::Kind::LoggedOut);
        // Signing out also clears the profile the store held.
        QCOMPARE(m_state->profile()->profile(), std::nullopt);
    }

    // A service that sends more workspaces than the screen builds rows for: the first ones,
    // then a note that says how many there are.
    void longListShowsTheFirstRowsAndSaysSo_data() {
        // count: workspaces served; rows: rows built for them; note: expected text of the limit
        // note, empty when there is none.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("note");
        // Exactly 100 fits, so no note is shown.
        QTest::newRow("as many as it shows") << 100 << 100 << QString();
        QTest::newRow("one more") << 101 << 100 << "Showing the first 100 of 101 workspaces";
        QTest::newRow("many more") << 250 << 100 << "Showing the first 100 of 250 workspaces";
    }

    void longListShowsTheFirstRowsAndSaysSo() {
        QFETCH(int, count);
        QFETCH(int, rows);
        QFETCH(QString, note);
        // The long-list routes known to the dev service; the profile's route is picked by its
        // path.
        const auto& routes = dev::longlists::routes();
        const auto memberships = std::find_if(routes.begin(), routes.end(),
                                              [](const auto& route) { return route.path == kProfile; });
        QVERIFY(memberships != routes.end());
        // From here the service answers that route with count workspaces.
        dev::longlists::answerLong(devService(), *memberships, count);
        auto view = showView();
        QTRY_COMPARE(shown(*view), AsyncContentView::Shown::Content);
        // Waits for the store as well as the panel, so the rows are counted once the profile is
        // held.
        QTRY_VERIFY(m_state->profile()->profile());
        static const QRegularExpression row(QStringLiteral("^membership:"));
        QCOMPARE(view->findChildren<QWidget*>(row).size(), rows);
        auto* label = view->findChild<QLabel*>("membershipsLimitNote");
        // A missing note and an empty expectation compare equal, which covers the row that shows
        // every workspace.
        QCOMPARE(label ? label->text() : QString(), note);
        if (label) {
            // Under the rows, in their section.
            QCOMPARE(label->parentWidget(), view->findChild<QWidget*>("membership:ws_1")->parentWidget());
        }
    }
};

// QTEST_MAIN supplies main, creating the application object and running each private slot as a
// test.
QTEST_MAIN(TestProfileView)
#include "tst_profileview.moc"
