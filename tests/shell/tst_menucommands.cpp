// The application's commands: what each does to the state, their keys, the sidebar flag
// and when "Stop Generating" is offered.

#include "support/AppStateHarness.h"
#include "service/SettingsFile.h"
#include "shell/MenuCommands.h"
#include "shell/PersistedFlag.h"
#include "shell/ShellResources.h"
#include "shell/mainwindow/SectionDetail.h"
#include "support/TestScreens.h"

#include <QAction>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>

using namespace quelm;
using namespace quelm::test;

// Each test builds its own Session, AppState, sidebar flag and screen registry before constructing
// MenuCommands, so nothing carries over between tests except what QSettings keeps on disk, which
// init clears.
class TestMenuCommands : public QObject {
    Q_OBJECT
private slots:
    // Settings for the native format, SettingsFile's format and INI files are all pointed at the
    // temporary directory, so every flag a test writes lands there instead of in the user's own
    // settings; the directory is checked first so a failed one stops the run before any path
    // points at it.
    void initTestCase() {
        devService();
        QVERIFY(m_settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QSettings::setPath(SettingsFile::format(), QSettings::UserScope, m_settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
    }
    // Clearing the flag's organization and application settings before each test lets tests such
    // as sidebarFlagPersists rely on the sidebar flag reading false and the item reading "Hide
    // Sidebar" at the start.
    void init() {
        resetService();
        QSettings(PersistedFlag::organization(), PersistedFlag::application()).clear();
    }

    // Each row gives an action's object name, the text it must show and the key sequence bound to
    // it; "Ctrl+\\" is the C++ spelling of Ctrl+\.
    void keys_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("new chat") << "newChatAction"
                                  << "New Chat" << QKeySequence("Ctrl+N");
        QTest::newRow("sidebar") << "toggleSidebarAction"
                                 << "Hide Sidebar" << QKeySequence("Ctrl+\\");
        QTest::newRow("focus input") << "focusInputAction"
                                     << "Focus Input" << QKeySequence("Ctrl+L");
        QTest::newRow("previous") << "previousConversationAction"
                                  << "Previous Conversation" << QKeySequence("Ctrl+[");
        QTest::newRow("next") << "nextConversationAction"
                              << "Next Conversation" << QKeySequence("Ctrl+]");
        QTest::newRow("chat section") << "sectionChatAction"
                                      << "Chat" << QKeySequence("Ctrl+1");
        QTest::newRow("stop") << "stopGeneratingAction"
                              << "Stop Generating" << QKeySequence("Ctrl+.");
        QTest::newRow("settings") << "settingsAction"
                                  << "Settings…" << QKeySequence("Ctrl+,");
        QTest::newRow("search") << "searchAction"
                                << "Search…" << QKeySequence("Ctrl+K");
        QTest::newRow("quick ask") << "toggleQuickAskAction"
                                   << "Toggle Spotlight Composer" << QKeySequence("Ctrl+Shift+Space");
    }
    void keys() {
        QFETCH(QString, action);
        QFETCH(QString, text);
        QFETCH(QKeySequence, key);
        Session session;
        auto state = session.makeState();
        PersistedFlag flag(QStringLiteral("quelm.sidebar.collapsed"));
        TestScreens screens;
        MenuCommands commands(*state, screens.registry, flag);
        auto* found = commands.findChild<QAction*>(action);
        QVERIFY(found);
        QCOMPARE(found->text(), text);
        // QKeySequence compares by its keys, so a row fails if the action has a different key or
        // none at all.
        QCOMPARE(found->shortcut(), key);
        // An application-wide context lets the key fire from any window of the application, not
        // only the one that holds the action.
        QCOMPARE(found->shortcutContext(), Qt::ApplicationShortcut);
    }

    // Every key belongs to one action only (Qt drops ambiguous shortcuts).
    void keysAreUnique() {
        Session session;
        auto state = session.makeState();
        PersistedFlag flag(QStringLiteral("quelm.sidebar.collapsed"));
        TestScreens screens;
        MenuCommands commands(*state, screens.registry, flag);
        QSet<QString> keys;
        for (QAction* action : commands.findChildren<QAction*>()) {
            // Actions without a key are skipped; otherwise several unbound actions would all
            // produce the same empty string and be reported as duplicates.
            if (action->shortcut().isEmpty()) {
                continue;
            }
            // Keys are compared as their text form, so two actions bound to the same combination
            // produce equal strings and the second one fails with that key in the message.
            const QString key = action->shortcut().toString();
            QVERIFY2(!keys.contains(key), qPrintable(key));
            keys.insert(key);
        }
    }

    // Sections are offered only where their screen exists, each with Ctrl + its position.
    void sectionItems() {
        Session session;
        auto state = session.makeState();
        PersistedFlag flag(QStringLiteral("quelm.sidebar.collapsed"));
        TestScreens screens;
        MenuCommands commands(*state, screens.registry, flag);
        QStringList offered;
        // Each entry reads as the action's text, a space and its key, for example "Chat Ctrl+1".
        for (QAction* action : commands.sectionActions()) {
            offered << action->text() + QLatin1Char(' ') + action->shortcut().toString();
        }
        QStringList expected;
        const auto sections = MenuCommands::menuSections();
        // The position i counts every menu section, offered or not, so a skipped section leaves a
        // gap: if the third section has no screen, the fourth is still expected with Ctrl+4.
        for (int i = 0; i < sections.size(); ++i) {
            if (screens.registry.isOffered(sections.at(i), *state)) {
                expected << SectionDetail::title(sections.at(i)) + QStringLiteral(" Ctrl+%1").arg(i + 1);
            }
        }
        QCOMPARE(offered, expected);
        // Requiring "Chat Ctrl+1" means Chat is the first menu section, which the triggers below
        // rely on when they use the first action.
        QVERIFY(offered.contains(QStringLiteral("Chat Ctrl+1")));

        // Choosing the section that is already selected notifies nobody.
        QSignalSpy section(state.get(), &AppState::selectedSectionChanged);
        // Chat is already the selected section, so this trigger emits nothing. The move to Profile
        // then emits once and triggering Chat again emits a second time, which gives the count of
        // 2.
        commands.sectionActions().first()->trigger();
        QCOMPARE(section.count(), 0);
        state->setSelectedSection(AppState::Section::Profile);
        commands.sectionActions().first()->trigger();
        QCOMPARE(state->selectedSection(), AppState::Section::Chat);
        QCOMPARE(section.count(), 2);
    }

    // New Chat empties the transcript and asks for the composer, leaving the section alone.
    void newChat() {
        Session session;
        auto state = session.makeState();
        bootstrapSignedIn(session, *state);
        runTask(state->openConversation(state->conversations()->first().id));
        QVERIFY(!state->messages().isEmpty());
        state->setSelectedSection(AppState::Section::Profile);
        PersistedFlag flag(QStringLiteral("quelm.sidebar.collapsed"));
        TestScreens screens;
        MenuCommands commands(*state, screens.registry, flag);
        // The focus request is a counter; New Chat must raise it by exactly one, while the section
        // stays on Profile.
        const qint64 focus = state->focusInputRequest();
        commands.newChat()->trigger();
        QVERIFY(state->messages().isEmpty());
        // An empty optional conversation ID means no conversation is open.
        QVERIFY(!state->conversationID());
        QCOMPARE(state->focusInputRequest(), focus + 1);
        QCOMPARE(state->selectedSection(), AppState::Section::Profile);
    }

    void focusInputAddsOnePerPress() {
        Session session;
        auto state = session.makeState();
        PersistedFlag flag(QStringLiteral("quelm.sidebar.collapsed"));
        TestScreens screens;
        MenuCommands commands(*state, screens.registry, flag);
        QSignalSpy focus(state.get(), &AppState::focusInputRequestChanged);
        commands.focusInput()->trigger();
        commands.focusInput()->trigger();
        // A fresh state starts the counter at 0, and two presses in a row give 2 and two
        // notifications, so a repeated press is never swallowed as "unchanged".
        QCOMPARE(state->focusInputRequest(), 2);
        QCOMPARE(focus.count(), 2);
    }

    // With no conversation open, Next opens the first one of the list.
    void nextOpensTheFirstConversation() {
        Session session;
        auto state = session.makeState();
        bootstrapSignedIn(session, *state);
        QVERIFY(state->conversations() && !state->conversations()->isEmpty());
        PersistedFlag flag(QStringLiteral("quelm.sidebar.collapsed"));
        TestScreens screens;
        MenuCommands commands(*state, screens.registry, flag);
        // Previous is triggered first with nothing open; the test still expects Next afterwards to
        // open the first conversation. The waits below cover the asynchronous open, and the last
        // one keeps the test from ending while a load is still running.
        commands.previousConversation()->trigger();
        commands.nextConversation()->trigger();
        QTRY_COMPARE(state->conversationID(), std::optional<QString>(state->conversations()->first().id));
        QTRY_VERIFY(!state->isLoadingConversation());
    }

    // The sidebar flag reads false at first, flips the title and survives a restart.
    void sidebarFlagPersists() {
        {
            Session session;
            auto state = session.makeState();
            PersistedFlag flag(QStringLiteral("quelm.sidebar.collapsed"));
            QVERIFY(!flag.value());
            TestScreens screens;
            MenuCommands commands(*state, screens.registry, flag);
            QCOMPARE(commands.toggleSidebar()->text(), QStringLiteral("Hide Sidebar"));
            commands.toggleSidebar()->trigger();
            QVERIFY(flag.value());
            QCOMPARE(commands.toggleSidebar()->text(), QStringLiteral("Show Sidebar"));
        }
        // A fresh PersistedFlag and a direct QSettings read must both see the true that the toggle
        // stored.
        PersistedFlag again(QStringLiteral("quelm.sidebar.collapsed"));
        QVERIFY(again.value());
        QCOMPARE(QSettings(PersistedFlag::organization(), PersistedFlag::application())
                     .value(QStringLiteral("quelm.sidebar.collapsed"))
                     .toBool(),
                 true);
    }

    // "Stop Generating" is offered only while an answer streams, and stops it.
    void stopGenerating() {
        Session session;
        auto state = session.makeState();
        bootstrapSignedIn(session, *state);
        PersistedFlag flag(QStringLiteral("quelm.sidebar.collapsed"));
        TestScreens screens;
        MenuCommands commands(*state, screens.registry, flag);
        QVERIFY(!commands.stopGenerating()->isEnabled());

        // The scripted answer sends one delta and then stalls, so the stream stays open until Stop
        // Generating ends it.
        scriptAnswer({textDelta("Thinking about it")}, /*stall=*/true);
        state->setInputDraft(QStringLiteral("Tell me more"));
        // start begins the send without waiting for it, so the test can act while the answer is
        // streaming and later poll isDone.
        Started sending = start(state->send());
        QTRY_VERIFY(state->isStreaming());
        QVERIFY(commands.stopGenerating()->isEnabled());
        commands.stopGenerating()->trigger();
        QTRY_VERIFY(sending.isDone());
        QVERIFY(!state->isStreaming());
        QVERIFY(!commands.stopGenerating()->isEnabled());
    }

    // The update item's text is keyed by its Japanese original: Japanese desktops read it, every
    // language without a translation of its own reads the English one.
    void updateItemText_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << "en_US"
                                 << "Check for Updates…";
        QTest::newRow("Japanese") << "ja_JP"
                                  << "アップデートを確認…";
        QTest::newRow("German") << "de_DE"
                                << "Check for Updates…";
        QTest::newRow("C") << "C"
                           << "Check for Updates…";
    }
    void updateItemText() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        // Translations are installed before MenuCommands is built, so the update item's text comes
        // from the locale of the row.
        installTranslations(QLocale(locale));
        Session session;
        auto state = session.makeState();
        PersistedFlag flag(QStringLiteral("quelm.sidebar.collapsed"));
        TestScreens screens;
        MenuCommands commands(*state, screens.registry, flag);
        QCOMPARE(commands.checkForUpdates()->text(), text);
        // The update item is disabled in every locale row.
        QVERIFY(!commands.checkForUpdates()->isEnabled());
        // Japanese translations are put back for the tests that run after this one.
        installTranslations(QLocale(QStringLiteral("ja_JP")));
    }

    void menusHoldTheCommands() {
        Session session;
        auto state = session.makeState();
        PersistedFlag flag(QStringLiteral("quelm.sidebar.collapsed"));
        TestScreens screens;
        MenuCommands commands(*state, screens.registry, flag);
        QMenuBar bar;
        // Top-level menu titles keep their ampersand mnemonics, hence "&File" rather than "File".
        commands.populate(&bar);
        QStringList menus;
        for (QAction* action : bar.actions()) {
            menus << action->text();
        }
        QCOMPARE(menus, (QStringList{"&File", "&View", "&Window"}));
        // Each menu's items in order, "-" for a divider.
        QStringList items;
        for (QAction* menu : bar.actions()) {
            QStringList texts;
            for (QAction* action : menu->menu()->actions()) {
                texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            }
            // Each menu becomes one string, such as "Hide Sidebar|Focus Input|-|Previous
            // Conversation|Next Conversation".
            items << texts.join(QLatin1Char('|'));
        }
        // The update item's text is taken from the action itself because it depends on the
        // translations currently installed. With a fresh state, Chat is the only section listed in
        // the Window menu.
        QCOMPARE(items, (QStringList{
                            "New Chat|Stop Generating|-|" + commands.checkForUpdates()->text() +
                                "|Settings…|-|Quit quelm",
                            "Hide Sidebar|Focus Input|-|Previous Conversation|Next Conversation",
                            "Search…|Toggle Spotlight Composer|-|Chat",
                        }));
        // The tray menu is checked only for containing these two actions, not for their order or
        // for its other items.
        QMenu tray;
        commands.populateTrayMenu(&tray);
        QVERIFY(tray.actions().contains(commands.openMainWindow()));
        QVERIFY(tray.actions().contains(commands.quit()));
    }

private:
    // The directory lives as long as the test object, so the settings paths set in initTestCase
    // stay valid for every test.
    QTemporaryDir m_settingsDir;
};

// QTEST_MAIN supplies main and the application object; the moc include is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestMenuCommands)
#include "tst_menucommands.moc"
