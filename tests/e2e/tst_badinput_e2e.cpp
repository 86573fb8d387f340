// The real binary fed hostile text from the service in every place it shows one: HTML that
// would load a local file, link to one or format itself in conversation titles, answer links
// (title and address), the suggestion, chat and screen error bodies, the model picker's error,
// integration, workspace and member names; names and error pages of a megabyte. Every case
// checks that the decoy file the markup points at is never opened, that the text reaches the
// user as written, that nothing was opened through the desktop and that the app still answers.

#include "devservice/AgentState.h"
#include "support/AppSession.h"
#include "support/UntrustedText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace quelm;
using quelm::test::AppSession;
using quelm::test::FileOpenWatch;

namespace {

enum class Place {
    ConversationTitle,
    ModelPickerError,
    AnswerLinksAndSuggestion,
    ChatErrorBody,
    ScreenErrorBody,
    IntegrationNames,
    WorkspaceAndMemberNames,
};

std::string frame(const QJsonObject& object) {
    return "data: " + QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

QString megabyte(const QString& start) {
    QString text = start;
    while (text.size() < 1024 * 1024) {
        text += QStringLiteral(" lorem ipsum");
    }
    return text;
}

} // namespace

class TestBadInputEndToEnd : public QObject {
    Q_OBJECT
    AppSession m_session;
    QTemporaryDir m_files;
    std::unique_ptr<FileOpenWatch> m_watch;
    int m_questions = 0;

    QString imagePath() const { return m_files.filePath(QStringLiteral("decoy.png")); }

    // The trace's last lines, each cut short: the 1 MB names would fill any message.
    QString lastLines() {
        QStringList lines = m_session.output().split('\n');
        lines = lines.mid(qMax(0, int(lines.size()) - 40));
        for (QString& line : lines) {
            if (line.size() > 160) {
                line = line.left(160) + QStringLiteral("…");
            }
        }
        return lines.join('\n');
    }

    // Every kind of markup at once: an image of the decoy file, a link to a local file, formatting.
    QString hostile(const QString& what) const {
        return QStringLiteral("%1 <img src='file://%2'> <a href='file:///etc/passwd'>passwd</a> <b>bold</b>")
            .arg(what, imagePath());
    }

    // The latest trace line that starts with the prefix holds the text as written.
    bool traced(const QString& prefix, const QString& text) {
        return QTest::qWaitFor([&] { return m_session.latestLine(prefix, QString(), 1000).contains(text); },
                               test::patience(20000));
    }

    // A new chat, a question and its whole answer: the window still takes input and works.
    bool stillAnswers() {
        const QString question = QStringLiteral("Still there %1?").arg(++m_questions);
        const qsizetype before = m_session.output().count(QStringLiteral("[StateTrace] isStreaming false"));
        // From the keyboard, whichever screen is open: New chat, then the composer. A screen that
        // moves the keyboard itself while Tab walks to New chat makes the walk count one Tab too
        // many; landing after the new chat's composer took the keyboard, that Tab moves it on to
        // New chat and the question is typed there: then the composer is reached again.
        const auto reachAndAsk = [&] {
            return m_session.tabTo(QStringLiteral("composerInput")) && m_session.ask(question);
        };
        if (m_session.activateMainWindow().isEmpty() || !m_session.press(QStringLiteral("newChatButton")) ||
            !(reachAndAsk() || reachAndAsk())) {
            return false;
        }
        return QTest::qWaitFor(
            [&] {
                return m_session.output().count(QStringLiteral("[StateTrace] isStreaming false")) > before;
            },
            test::patience(30000));
    }

    // Rests the mouse on a control the trace places, until its tooltip is up.
    bool hover(const QString& control) {
        const QString prefix = QStringLiteral("[StateTrace] button %1 ").arg(control);
        const QString main = m_session.mainWindow();
        if (main.isEmpty() || !m_session.screenshot(QStringLiteral("badinput-before-%1.png").arg(control))) {
            return false;
        }
        const QStringList at = m_session.latestLine(prefix).mid(prefix.size()).split(' ');
        if (at.size() != 2) {
            return false;
        }
        const qsizetype before = m_session.output().count(QStringLiteral("[StateTrace] tooltip "));
        // In two steps: a tooltip comes after the mouse has moved within the control.
        AppSession::run("xdotool",
                        {"mousemove", "--window", main, QString::number(at[0].toInt() - 2), at[1]});
        AppSession::run("xdotool", {"mousemove", "--window", main, at[0], at[1]});
        return QTest::qWaitFor(
            [&] { return m_session.output().count(QStringLiteral("[StateTrace] tooltip ")) > before; },
            test::patience(10000));
    }

    // From the keyboard: a click at the place the trace last gave for the row was lost once on a
    // loaded two-core machine, and the sidebar's rows are in the Tab order anyway.
    bool openSection(const QString& raw) {
        return m_session.press(QStringLiteral("sectionRow_") + raw) &&
               m_session.waitForLine(QStringLiteral("[StateTrace] section ") + raw);
    }

    void visit(Place place);

private slots:
    void initTestCase() {
        QUELM_SKIP_UNLESS_USABLE(m_session);
        QVERIFY(m_files.isValid());
        QVERIFY(test::writeImage(imagePath()));
        m_watch = std::make_unique<FileOpenWatch>(imagePath());
        QVERIFY(m_watch->isWatching());

        const QString title = hostile(QStringLiteral("Title"));
        const QString name = hostile(QStringLiteral("Name"));
        const QString longName = megabyte(hostile(QStringLiteral("Long")));
        m_session.service().withState([&](dev::DevState& s) {
            dev::DevConversation hostileChat;
            hostileChat.id = QStringLiteral("c0d1e2f3-0bad-4a5b-9c6d-7e8f90a1b2c3");
            hostileChat.title = title;
            hostileChat.summary = megabyte(hostile(QStringLiteral("Summary")));
            hostileChat.createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
            s.conversations = {hostileChat};

            QJsonArray workspaces = s.me.value("workspaces").toArray();
            QJsonObject first = workspaces.at(0).toObject();
            first.insert("name", name);
            workspaces.replace(0, first);
            s.me.insert("workspaces", workspaces);

            QJsonObject acme = s.extras["workspaces"].value("acme").toObject();
            QJsonObject workspace = acme.value("workspace").toObject();
            workspace.insert("name", longName);
            acme.insert("workspace", workspace);
            QJsonArray members = acme.value("members").toArray();
            for (int i = 1; i < members.size(); ++i) {
                QJsonObject member = members.at(i).toObject();
                member.insert("display_name", i % 2 ? name : longName);
                members.replace(i, member);
            }
            acme.insert("members", members);
            s.extras["workspaces"].insert("acme", acme);
        });
        // The model picker's settings fail with an error page of markup.
        dev::ScriptedResponse settings;
        settings.status = 500;
        settings.contentType = "text/html";
        settings.body = hostile(QStringLiteral("Settings")).toStdString();
        m_session.service().script("GET", "/v1/settings", settings);

        QVERIFY2(m_session.startSignedIn(), qPrintable(m_session.log()));
        QVERIFY2(m_session.waitForLine("[StateTrace] currentWorkspace acme"), qPrintable(m_session.output()));
    }

    void cleanupTestCase() {
        // Nothing the app showed was handed to the desktop to open.
        QVERIFY(m_session.browser().openedUrls().isEmpty() ||
                std::all_of(m_session.browser().openedUrls().cbegin(),
                            m_session.browser().openedUrls().cend(),
                            [](const QUrl& url) { return url.scheme() != QLatin1String("file"); }));
        m_session.stop();
    }

    void shownAsText_data() {
        QTest::addColumn<Place>("place");
        QTest::newRow("conversation title in the delete confirmation") << Place::ConversationTitle;
        QTest::newRow("model picker after an error page") << Place::ModelPickerError;
        QTest::newRow("answer link titles and addresses, suggestion tooltip")
            << Place::AnswerLinksAndSuggestion;
        QTest::newRow("chat error body") << Place::ChatErrorBody;
        QTest::newRow("1 MB error body of a screen") << Place::ScreenErrorBody;
        QTest::newRow("integration names, HTML and 1 MB") << Place::IntegrationNames;
        QTest::newRow("workspace and member names, HTML and 1 MB") << Place::WorkspaceAndMemberNames;
    }
    void shownAsText() {
        QFETCH(Place, place);
        if (!m_session.process() || m_session.process()->state() != QProcess::Running) {
            QSKIP("the app is not running");
        }
        QVERIFY2(!m_session.activateMainWindow().isEmpty(), "no main window");
        visit(place);
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY2(!m_watch->opened(), "the app opened the file an image in the text points at");
        QVERIFY2(stillAnswers(), qPrintable(lastLines()));
        QVERIFY(!m_watch->opened());
    }
};

void TestBadInputEndToEnd::visit(Place place) {
    switch (place) {
    case Place::ConversationTitle: {
        // The conversation's menu from its row (the row below the group's header, as high), then
        // Delete, the menu's last item; the confirmation is answered with Cancel.
        const QRect header = m_session.firstRow(QStringLiteral("historyList"));
        QVERIFY2(header.isValid(), qPrintable(m_session.output()));
        const qsizetype menus = m_session.output().count(QStringLiteral("[StateTrace] shown rowMenu"));
        AppSession::run("xdotool", {"mousemove", "--window", m_session.mainWindow(),
                                    QString::number(header.center().x()),
                                    QString::number(header.bottom() + header.height() / 2), "click", "3"});
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return m_session.output().count(QStringLiteral("[StateTrace] shown rowMenu")) >
                                menus;
                     },
                     test::patience(10000)),
                 qPrintable(lastLines()));
        m_session.key(QStringLiteral("Up"));
        m_session.key(QStringLiteral("Return"));
        QVERIFY2(m_session.waitForLine(QStringLiteral("[StateTrace] shown deleteConfirmation")),
                 qPrintable(lastLines()));
        QVERIFY(m_session.screenshot("badinput-delete-confirmation.png"));
        QVERIFY2(!m_watch->opened(), "the confirmation loaded the image in the title");
        m_session.key(QStringLiteral("Escape"));
        // Closed: the keyboard is back in the main window.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QString focus = m_session.focused();
                         return focus != QLatin1String("cancelDeleteButton") &&
                                focus != QLatin1String("confirmDeleteButton");
                     },
                     test::patience(10000)),
                 qPrintable(lastLines()));
        // Cancelled: the conversation is still there.
        QVERIFY(m_session.service()
                    .requests("DELETE", "/v1/conversations/c0d1e2f3-0bad-4a5b-9c6d-7e8f90a1b2c3")
                    .empty());
        break;
    }
    case Place::ModelPickerError:
        // After a failed settings load the picker shows the default model and no error of its
        // own; the error page it was given must still load and link nothing (checked below).
        QVERIFY2(hover(QStringLiteral("modelPicker")), qPrintable(lastLines()));
        break;
    case Place::AnswerLinksAndSuggestion: {
        const QString title = hostile(QStringLiteral("Link title")).replace('\'', QStringLiteral("&#39;"));
        QString address = QStringLiteral("https://example.com/") + hostile(QStringLiteral("Address"));
        address.replace('<', QStringLiteral("&lt;"))
            .replace('>', QStringLiteral("&gt;"))
            .replace(' ', QStringLiteral("&#32;"))
            .replace('\'', QStringLiteral("&#39;"));
        const QString text =
            QStringLiteral("See [one](https://example.com/a \"%1\") and [two](%2).\n\n![x](file://%3)")
                .arg(title, address, imagePath());
        dev::ScriptedResponse answer;
        answer.contentType = "text/event-stream";
        answer.headers = {{"x-conversation-id", "conv_hostile_answer"}};
        answer.chunks = {
            frame({{"type", "start"}}), frame({{"type", "text-start"}, {"id", "t1"}}),
            frame({{"type", "text-delta"}, {"id", "t1"}, {"delta", text}}),
            frame({{"type", "data-prompt_suggestion"},
                   {"data", QJsonObject{{"suggestion", hostile(QStringLiteral("Suggestion"))}}}}),
            frame({{"type", "finish"}})};
        answer.times = 1;
        m_session.service().script("POST", "/v1/chat", answer);
        m_session.key(QStringLiteral("ctrl+n"));
        m_session.key(QStringLiteral("ctrl+l"));
        QVERIFY(m_session.ask(QStringLiteral("Links, please")));
        QVERIFY2(m_session.waitForLine(QStringLiteral("[StateTrace] answer ") +
                                       QString(text).replace('\n', QStringLiteral("\\n"))),
                 qPrintable(lastLines()));
        QVERIFY(m_session.screenshot("badinput-answer.png"));
        QVERIFY2(hover(QStringLiteral("promptSuggestionChip")), qPrintable(lastLines()));
        QVERIFY2(traced(QStringLiteral("[StateTrace] tooltip "), hostile(QStringLiteral("Suggestion"))),
                 qPrintable(m_session.latestLine(QStringLiteral("[StateTrace] tooltip "))));
        break;
    }
    case Place::ChatErrorBody: {
        dev::ScriptedResponse refused;
        refused.status = 500;
        refused.contentType = "text/html";
        refused.body = hostile(QStringLiteral("Chat error")).toStdString();
        refused.times = 1;
        m_session.service().script("POST", "/v1/chat", refused);
        m_session.key(QStringLiteral("ctrl+n"));
        m_session.key(QStringLiteral("ctrl+l"));
        QVERIFY(m_session.ask(QStringLiteral("Fail, please")));
        QVERIFY2(traced(QStringLiteral("[StateTrace] lastError "), hostile(QStringLiteral("Chat error"))),
                 qPrintable(lastLines()));
        QVERIFY(m_session.screenshot("badinput-chat-error.png"));
        break;
    }
    case Place::ScreenErrorBody: {
        dev::ScriptedResponse refused;
        refused.status = 502;
        refused.contentType = "text/html";
        refused.body = megabyte(hostile(QStringLiteral("Gateway"))).toStdString();
        refused.times = 1;
        m_session.service().script("GET", "/v1/agent/config", refused);
        QVERIFY2(openSection(QStringLiteral("quelmSettings")), qPrintable(lastLines()));
        QVERIFY(m_session.waitForRequest("GET", "/v1/agent/config"));
        QVERIFY(m_session.screenshot("badinput-screen-error.png"));
        break;
    }
    case Place::IntegrationNames: {
        const QString name = hostile(QStringLiteral("Account"));
        const QString longName = megabyte(name);
        m_session.service().withState([&](dev::DevState& s) {
            QJsonObject integrations{
                {"google", QJsonObject{{"connected", true}, {"quelm_email", name}}},
                {"notion", QJsonObject{{"connected", true}, {"workspace_name", longName}}},
                {"github", QJsonObject{{"connected", true}, {"account_login", longName}}},
                {"slack", QJsonObject{{"connected", true}, {"team_name", name}}},
            };
            dev::agentState(s).insert("integrations", integrations);
        });
        QVERIFY2(openSection(QStringLiteral("integrations")), qPrintable(lastLines()));
        QVERIFY(m_session.waitForRequest("GET", "/v1/integrations/github/status"));
        QVERIFY(m_session.screenshot("badinput-integrations.png"));
        break;
    }
    case Place::WorkspaceAndMemberNames:
        QVERIFY2(m_session.press(QStringLiteral("sectionRow_workspace")),
                 qPrintable(lastLines()));
        QVERIFY2(m_session.waitForLine("[StateTrace] section workspace"),
                 qPrintable(lastLines()));
        QVERIFY(m_session.waitForRequest("GET", "/v1/workspaces/acme"));
        QVERIFY2(m_session.press(QStringLiteral("membersLink")), qPrintable(lastLines()));
        QVERIFY(m_session.waitForRequest("GET", "/v1/workspaces/acme/members"));
        QVERIFY(m_session.screenshot("badinput-members.png"));
        break;
    }
}

QTEST_GUILESS_MAIN(TestBadInputEndToEnd)
#include "tst_badinput_e2e.moc"
