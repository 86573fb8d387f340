// The agent settings, integrations and marketplace screens and the chat header's model picker
// in the real binary: one action on each (a model from the header and from the Agent tab, a
// skill switched and one deleted, an integration disconnected, a bundle installed and one
// uninstalled), checked against what the development service received, with a screenshot of
// each screen on the way. Controls are reached with the keyboard where they take the focus and
// clicked where the app's state trace says they are drawn.

#include "agentsettings/marketplace/MarketplaceItemDelegate.h"
#include "agentsettings/quelmsettings/LibraryDelegate.h"
#include "stores/agentsettings/AgentEndpoints.h"
#include "stores/agentsettings/IntegrationProvider.h"
#include "support/AppSession.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRect>
#include <QScopeGuard>
#include <QTest>

using namespace quelm;
using quelm::test::AppSession;

class TestAgentEndToEnd : public QObject {
    Q_OBJECT
    AppSession m_session;

    // From the keyboard: a click at the row's traced place once opened a conversation instead,
    // on a loaded machine, with the sidebar still settling.
    bool openSection(const QString& raw) {
        return m_session.press(QStringLiteral("sectionRow_") + raw) &&
               m_session.waitForLine(QStringLiteral("[StateTrace] section ") + raw);
    }

    QJsonValue agentValue(const QString& key) {
        return m_session.service().withState([&](dev::DevState& s) { return s.extras["agent"].value(key); });
    }

    // Waits until no request of the library or the marketplace runs, after which their rows take
    // clicks again.
    bool idle(const QString& store) {
        return m_session.waitForLatest(QStringLiteral("[StateTrace] %1Busy 0").arg(store));
    }

    QString workspaceModel() {
        return agentValue(QStringLiteral("workspace_models")).toObject().value("acme").toString();
    }

private slots:
    void initTestCase() {
        QUELM_SKIP_UNLESS_USABLE(m_session);
        QVERIFY2(m_session.startSignedIn(), qPrintable(m_session.log()));
        QVERIFY2(m_session.waitForLine("[StateTrace] currentWorkspace acme"), qPrintable(m_session.output()));
    }

    void cleanupTestCase() { m_session.stop(); }

    void modelFromTheChatHeader() {
        QVERIFY(m_session.waitForRequest("GET", "/v1/settings"));
        m_session.service().clearLog();
        QVERIFY2(m_session.clickButton(QStringLiteral("modelPicker")), qPrintable(m_session.output()));
        QVERIFY(m_session.screenshot("agent-chat-model-menu.png"));
        // The first option of the menu (a menu opened by the mouse has none active yet), a model
        // of the workspace's own engine.
        m_session.key(QStringLiteral("Down"));
        m_session.key(QStringLiteral("Return"));
        QVERIFY2(m_session.waitForRequest("PATCH", "/v1/admin/workspaces/acme"),
                 qPrintable(m_session.output()));
        QTRY_COMPARE_WITH_TIMEOUT(workspaceModel(), QStringLiteral("claude-fable-5"), test::patience(20000));
        // The header follows the settings fetched after the change.
        QVERIFY(m_session.waitForRequest("GET", "/v1/settings"));
        QVERIFY(m_session.screenshot("agent-chat.png"));
    }

    void modelFromTheAgentTab() {
        m_session.service().clearLog();
        QVERIFY2(openSection(QStringLiteral("quelmSettings")), qPrintable(m_session.output()));
        QVERIFY(m_session.waitForRequest("GET", "/v1/agent/config"));
        QVERIFY(m_session.screenshot("agent-agent.png"));
        // Wheel notches over the closed picker change nothing: the model is the whole workspace's.
        QVERIFY2(m_session.wheelOver(QStringLiteral("modelPicker"), 2), qPrintable(m_session.output()));
        AppSession::run("xdotool", {"mousemove", "0", "0"});
        // Down opens the list on the current model, Down moves to the next one (section headers
        // take no choice), Return chooses it.
        QVERIFY2(m_session.tabTo(QStringLiteral("modelPicker")), qPrintable(m_session.output()));
        m_session.key(QStringLiteral("Down"));
        m_session.key(QStringLiteral("Down"));
        m_session.key(QStringLiteral("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(workspaceModel(), QStringLiteral("claude-opus-4-8"), test::patience(20000));
        QVERIFY(m_session.waitForRequest("PATCH", "/v1/admin/workspaces/acme"));
        QCOMPARE(m_session.service().requests("PATCH", "/v1/admin/workspaces/acme").size(), size_t(1));
        // The form takes the settings fetched after the change in place; the keyboard stays on
        // the picker.
        QVERIFY(m_session.waitForRequest("GET", "/v1/settings"));
        QTRY_COMPARE_WITH_TIMEOUT(m_session.focused(), QStringLiteral("modelPicker"),
                                  test::patience(20000));
        QVERIFY(m_session.screenshot("agent-agent-changed.png"));
    }

    void theToolsTab() {
        m_session.service().clearLog();
        QVERIFY2(m_session.tabTo(QStringLiteral("quelmSettingsTabs")), qPrintable(m_session.output()));
        // Past the Library tab, which loads on the way.
        m_session.key(QStringLiteral("Right"));
        QVERIFY(m_session.waitForRequest("GET", "/v1/settings/skills"));
        m_session.key(QStringLiteral("Right"));
        QVERIFY(m_session.waitForRequest("GET", "/v1/quelm/tools"));
        QVERIFY(m_session.screenshot("agent-tools.png"));
    }

    void toggleASkill() {
        const QJsonArray before = agentValue(QStringLiteral("skills")).toArray();
        QVERIFY(!before.isEmpty());
        m_session.service().clearLog();
        // The tab bar keeps the focus from the Tools tab.
        m_session.key(QStringLiteral("Left"));
        QVERIFY(m_session.waitForRequest("GET", "/v1/settings/skills"));
        const QRect row = m_session.firstRow(QStringLiteral("libraryList"));
        QVERIFY2(row.isValid(), qPrintable(m_session.output()));
        QVERIFY(m_session.screenshot("agent-library.png"));

        const QPoint at = LibraryDelegate::switchRect(row).center();
        m_session.click(m_session.mainWindow(), at.x(), at.y());
        // Exactly one skill changed its flag, and the service was asked for it by name.
        const auto flipped = [&]() -> QString {
            const QJsonArray after = agentValue(QStringLiteral("skills")).toArray();
            QString id;
            for (qsizetype i = 0; i < after.size() && i < before.size(); ++i) {
                const QJsonObject was = before.at(i).toObject();
                if (was.value("enabled") != after.at(i).toObject().value("enabled")) {
                    if (!id.isEmpty()) {
                        return QStringLiteral("more than one");
                    }
                    id = was.value("id").toString();
                }
            }
            return id;
        };
        QVERIFY2(QTest::qWaitFor([&] { return !flipped().isEmpty(); }, test::patience(20000)),
                 qPrintable(m_session.output()));
        const QString id = flipped();
        QVERIFY2(m_session.waitForRequest("PATCH", "/v1/settings/skills/" + id.toStdString()),
                 qPrintable(id));
        QVERIFY(m_session.screenshot("agent-library-toggled.png"));
    }

    void deleteASkill() {
        QVERIFY2(idle(QStringLiteral("library")), qPrintable(m_session.output()));
        const QJsonArray before = agentValue(QStringLiteral("skills")).toArray();
        m_session.service().clearLog();
        const QRect row = m_session.firstRow(QStringLiteral("libraryList"));
        QVERIFY2(row.isValid(), qPrintable(m_session.output()));

        const QPoint at = LibraryDelegate::deleteRect(row).center();
        m_session.click(m_session.mainWindow(), at.x(), at.y());
        // Exactly one skill is gone, and the service was asked for it by name.
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return agentValue(QStringLiteral("skills")).toArray().size() == before.size() - 1; },
                test::patience(20000)),
            qPrintable(m_session.output()));
        const QJsonArray after = agentValue(QStringLiteral("skills")).toArray();
        QString gone;
        for (const QJsonValue& skill : before) {
            if (!after.contains(skill)) {
                gone = skill.toObject().value("id").toString();
            }
        }
        QVERIFY(!gone.isEmpty());
        QVERIFY2(m_session.waitForRequest("DELETE", "/v1/settings/skills/" + gone.toStdString()),
                 qPrintable(gone));
        // The list is fetched again and shown without it.
        QVERIFY(m_session.waitForRequest("GET", "/v1/settings/skills"));
        QVERIFY2(idle(QStringLiteral("library")), qPrintable(m_session.output()));
        QVERIFY(m_session.screenshot("agent-library-deleted.png"));
    }

    void disconnectAnIntegration() {
        m_session.service().clearLog();
        QVERIFY2(openSection(QStringLiteral("integrations")), qPrintable(m_session.output()));
        QVERIFY(m_session.waitForRequest("GET", "/v1/integrations/google/status"));
        QVERIFY(m_session.screenshot("agent-integrations.png"));
        // The first connected provider in the list.
        QVERIFY2(m_session.tabTo(QStringLiteral("disconnectButton")), qPrintable(m_session.output()));
        const QString onAButton = QStringLiteral("[StateTrace] focus disconnectButton");
        const qsizetype arrivals = m_session.output().count(onAButton);
        m_session.key(QStringLiteral("space"));
        QVERIFY2(m_session.waitForRequest("DELETE", "/v1/integrations/google/status"),
                 qPrintable(m_session.output()));
        QTRY_VERIFY_WITH_TIMEOUT(!agentValue(QStringLiteral("integrations"))
                                      .toObject()
                                      .value("google")
                                      .toObject()
                                      .value("connected")
                                      .toBool(),
                                 test::patience(20000));
        // The provider's status is fetched again and its section redrawn.
        QVERIFY(m_session.waitForRequest("GET", "/v1/integrations/google/status", 2));
        // Google's button goes with its connection; the keyboard moves on to the next provider's
        // (Notion's), on the screen rather than somewhere in the sidebar.
        QTRY_VERIFY2_WITH_TIMEOUT(m_session.output().count(onAButton) > arrivals, qPrintable(m_session.output()),
                                  test::patience(20000));
        QCOMPARE(m_session.focused(), QStringLiteral("disconnectButton"));
        QVERIFY(m_session.screenshot("agent-integrations-disconnected.png"));
    }

    void installABundle() {
        m_session.service().clearLog();
        QVERIFY2(openSection(QStringLiteral("marketplace")), qPrintable(m_session.output()));
        QVERIFY(m_session.waitForRequest("GET", "/v1/marketplace/catalog"));
        const QRect first = m_session.firstRow(QStringLiteral("marketplaceList"));
        QVERIFY2(first.isValid(), qPrintable(m_session.output()));
        QVERIFY(m_session.screenshot("agent-marketplace.png"));

        // The second bundle of the catalog is the first one not installed.
        const QPoint at =
            MarketplaceItemDelegate::buttonRect(first.translated(0, first.height()), false).center();
        m_session.click(m_session.mainWindow(), at.x(), at.y());
        QVERIFY2(m_session.waitForRequest("POST", "/v1/marketplace/install"), qPrintable(m_session.output()));
        // The request is logged when it arrives, its body once it has been read.
        const auto installBody = [&] {
            const auto installs = m_session.service().requests("POST", "/v1/marketplace/install");
            return QByteArray::fromStdString(installs.front().body);
        };
        QTRY_COMPARE_WITH_TIMEOUT(installBody(), QByteArray(R"({"catalogId":"hr-onboarding"})"),
                                  test::patience(20000));
        QVERIFY(m_session.waitForRequest("GET", "/v1/marketplace/catalog", 2));
        QVERIFY(m_session.screenshot("agent-marketplace-installed.png"));
    }

    void uninstallABundle() {
        QVERIFY2(idle(QStringLiteral("marketplace")), qPrintable(m_session.output()));
        m_session.service().clearLog();
        const QRect first = m_session.firstRow(QStringLiteral("marketplaceList"));
        QVERIFY2(first.isValid(), qPrintable(m_session.output()));

        // The first bundle of the catalog came installed.
        const QPoint at = MarketplaceItemDelegate::buttonRect(first, true).center();
        m_session.click(m_session.mainWindow(), at.x(), at.y());
        QVERIFY2(m_session.waitForRequest("DELETE", "/v1/marketplace/installed/sales-kit"),
                 qPrintable(m_session.output()));
        const auto installed = [&] {
            for (const QJsonValue& entry : agentValue(QStringLiteral("catalog")).toArray()) {
                if (entry.toObject().value("id") == QLatin1String("sales-kit")) {
                    return entry.toObject().contains("installed");
                }
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!installed(), test::patience(20000));
        QVERIFY(m_session.waitForRequest("GET", "/v1/marketplace/catalog"));
        QVERIFY2(idle(QStringLiteral("marketplace")), qPrintable(m_session.output()));
        QVERIFY(m_session.screenshot("agent-marketplace-uninstalled.png"));
    }

    // Every status request of the Integrations screen answered 401, though the token is good:
    // the screen renews the session once, not once per request.
    void aScreenOfRefusalsRefreshesOnce() {
        dev::DevService& service = m_session.service();
        QList<std::string> paths;
        for (const IntegrationProvider provider : allIntegrationProviders()) {
            paths.append(AgentEndpoints::integrationStatusPath(provider).toStdString());
            dev::ScriptedResponse refused;
            refused.status = 401;
            refused.body = R"({"error":"unauthorized"})";
            service.script("GET", paths.last(), refused);
        }
        const auto unscript = qScopeGuard([&service] { service.clearScripts(); });
        service.clearLog();
        QVERIFY2(openSection(QStringLiteral("integrations")), qPrintable(m_session.output()));
        // One after another: by the last one's request every earlier 401 has been dealt with.
        for (const std::string& path : paths) {
            QVERIFY2(m_session.waitForRequest("GET", path), path.c_str());
        }
        QCOMPARE(service.requests("POST", "/auth/oauth2/token").size(), size_t(1));
    }

    // A row's keys never install, uninstall or delete: from the keyboard only the row's own
    // button does, reached with Tab from the row. The row keeps the keyboard through a switch
    // flipped with Space and through the reload after it, so the button reached afterwards is
    // that of the row the user moved to. Each case ends with the button pressed, whose request
    // is the only one of its kind the service gets.
    void rowKeysActOnlyThroughTheirButton_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("toggleFirst"); // Space on the row, then Down, before the keys
        QTest::newRow("library, Delete and Backspace")
            << "quelmSettings" << "libraryList" << "libraryDeleteButton" << QStringList{"Delete", "BackSpace"} << false;
        QTest::newRow("library, after a switch flipped")
            << "quelmSettings" << "libraryList" << "libraryDeleteButton" << QStringList{"Delete"} << true;
        QTest::newRow("marketplace, Space, Return and Enter")
            << "marketplace" << "marketplaceList" << "marketplaceButton"
            << QStringList{"space", "Return", "KP_Enter"} << false;
    }

    void rowKeysActOnlyThroughTheirButton() {
        QFETCH(QString, section);
        QFETCH(QString, list);
        QFETCH(QString, button);
        QFETCH(QStringList, keys);
        QFETCH(bool, toggleFirst);
        const bool library = list == QLatin1String("libraryList");
        const QString store = library ? QStringLiteral("library") : QStringLiteral("marketplace");
        m_session.service().clearLog();
        QVERIFY2(openSection(section), qPrintable(m_session.output()));
        if (library) {
            // To the Library tab, whichever tab the screen shows.
            QVERIFY2(m_session.tabTo(QStringLiteral("quelmSettingsTabs")), qPrintable(m_session.output()));
            m_session.key(QStringLiteral("Left"));
            m_session.key(QStringLiteral("Left"));
            m_session.key(QStringLiteral("Right"));
            QVERIFY(m_session.waitForRequest("GET", "/v1/settings/skills"));
        }
        QVERIFY2(m_session.firstRow(list).isValid(), qPrintable(m_session.output()));
        QVERIFY2(m_session.tabTo(list), qPrintable(m_session.output()));
        // The rows in the service's order, which the list shows.
        const auto rowIds = [&] {
            QStringList ids;
            const QString key = library ? QStringLiteral("skills") : QStringLiteral("catalog");
            for (const QJsonValue& row : agentValue(key).toArray()) {
                ids.append(row.toObject().value("id").toString());
            }
            return ids;
        };
        int row = 0;
        if (toggleFirst) {
            // The second row's switch, then the third row.
            m_session.key(QStringLiteral("Down"));
            m_session.key(QStringLiteral("space"));
            QVERIFY2(m_session.waitForRequest("PATCH", "/v1/settings/skills/" + rowIds().at(1).toStdString()),
                     qPrintable(m_session.output()));
            QVERIFY(m_session.waitForRequest("GET", "/v1/settings/skills"));
            QVERIFY2(idle(store), qPrintable(m_session.output()));
            QCOMPARE(m_session.focused(), list);
            row = 1;
        }
        m_session.key(QStringLiteral("Down"));
        ++row;
        const QString id = rowIds().at(row);
        const bool installed = !library && [&] {
            return agentValue(QStringLiteral("catalog")).toArray().at(row).toObject().contains("installed");
        }();
        if (!library) {
            QVERIFY(m_session.screenshot("agent-marketplace-keyboard-on-card.png"));
        }
        for (const QString& key : keys) {
            m_session.key(key);
        }
        // The keys are handled before the Tab that follows them.
        QVERIFY2(m_session.tab(), qPrintable(m_session.output()));
        QCOMPARE(m_session.focused(), button);
        if (!library) {
            QVERIFY(m_session.screenshot("agent-marketplace-keyboard-on-button.png"));
        }
        m_session.key(QStringLiteral("space"));
        const std::string method = library || installed ? "DELETE" : "POST";
        const std::string path = library ? "/v1/settings/skills/" + id.toStdString()
                                 : installed ? "/v1/marketplace/installed/" + id.toStdString()
                                             : "/v1/marketplace/install";
        QVERIFY2(m_session.waitForRequest(method, path), qPrintable(m_session.output()));
        QVERIFY2(idle(store), qPrintable(m_session.output()));
        QStringList changes;
        for (const auto& request : m_session.service().requests()) {
            if (request.method != "GET" && request.method != "PATCH") {
                changes.append(QString::fromStdString(request.method + " " + request.path));
            }
        }
        QCOMPARE(changes, QStringList{QString::fromStdString(method + " " + path)});
        // The keyboard stays on the screen: on the button that acted, or back on the rows when
        // the button went with its row.
        QTRY_COMPARE_WITH_TIMEOUT(m_session.focused(), library ? list : button, test::patience(10000));
    }
};

QTEST_MAIN(TestAgentEndToEnd)
#include "tst_agent_e2e.moc"
