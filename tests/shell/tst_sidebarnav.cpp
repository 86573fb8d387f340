// The sidebar against the development service: opening, renaming, copying and deleting
// history entries, the search, and which sections the footer offers.

#include "admin/AdminOverviewView.h"
#include "support/AppStateHarness.h"
#include "shell/ScreenRegistry.h"
#include "stores/workspace/ProfileStore.h"
#include "shell/mainwindow/SidebarNav.h"
#include "shell/sidebar/HistoryDelegate.h"
#include "shell/sidebar/HistoryListView.h"
#include "shell/sidebar/HistoryModel.h"
#include "shell/sidebar/SidebarSectionRow.h"
#include "ui/SymbolButton.h"
#include "ui/Motion.h"
#include "support/MessageBoxFit.h"
#include "support/ScreenTestSetup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollBar>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quelm;
using namespace quelm::test;

namespace {

const QString kReport = QStringLiteral("c0d1e2f3-0001-4a5b-9c6d-7e8f90a1b2c3");
const QString kUntitled = QStringLiteral("c0d1e2f3-0003-4a5b-9c6d-7e8f90a1b2c3");
const QString kOffsite = QStringLiteral("c0d1e2f3-0004-4a5b-9c6d-7e8f90a1b2c3");

// The demo's conversations are from March 2025; this clock puts one of them in every group.
QDateTime demoNow() {
    return QDateTime(QDate(2025, 3, 15), QTime(12, 0), Qt::UTC);
}

ConversationSummary listed(const AppState& state, const QString& id) {
    for (const ConversationSummary& c : state.conversations().value_or(QList<ConversationSummary>())) {
        if (c.id == id) {
            return c;
        }
    }
    return {};
}

QWidget* blankScreen(AppState&, QWidget* parent) {
    return new QWidget(parent);
}

struct Fixture {
    Session session;
    std::unique_ptr<AppState> state = session.makeState();
    ScreenRegistry screens;
    std::unique_ptr<SidebarNav> sidebar;

    explicit Fixture(bool admin = false) {
        devService().withState([admin](dev::DevState& s) { s.me.insert("is_admin", admin); });
        bootstrapSignedIn(session, *state);
        QTRY_VERIFY(state->conversations().has_value());
        screens.add(AppState::Section::Chat, blankScreen);
        sidebar = std::make_unique<SidebarNav>(*state, screens, nullptr, demoNow);
        sidebar->resize(240, 700);
        sidebar->show();
        QVERIFY(QTest::qWaitForWindowExposed(sidebar.get()));
    }
    HistoryModel* model() const { return qobject_cast<HistoryModel*>(sidebar->historyList()->model()); }
    QPoint rowCenter(const QString& id) const {
        return sidebar->historyList()->visualRect(model()->index(model()->rowOfID(id))).center();
    }
    QLineEdit* renameField() const { return sidebar->historyList()->findChild<QLineEdit*>("renameField"); }
    // The sidebar as the active window, so that it takes the keyboard.
    bool activate() const {
        sidebar->activateWindow();
        return QTest::qWaitForWindowActive(sidebar.get());
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    QString currentID() const {
        const int row = sidebar->historyList()->currentRow();
        return row < 0 ? QString() : model()->index(row).data(HistoryModel::IDRole).toString();
    }
    QString idAt(int conversationNumber) const {
        int seen = 0;
        for (int row = 0; row < model()->rowCount(); ++row) {
            if (model()->kind(row) == HistoryModel::Kind::Conversation && seen++ == conversationNumber) {
                return model()->index(row).data(HistoryModel::IDRole).toString();
            }
        }
        return {};
    }
    std::vector<dev::LoggedRequest> renames() const {
        return devService().requests("PATCH", "/v1/conversations/" + kReport.toStdString());
    }
};

} // namespace

class TestSidebarNav : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(startScreenTests(m_settingsDir)); }
    void init() { resetService(); }

    // Groups in order; a click opens the conversation and selects the chat section, and the
    // open conversation's row is the active one only while the chat section shows.
    void groupsAndOpening() {
        Fixture f;
        QCOMPARE(f.model()->groupLabels(), QStringList({"Today", "Yesterday", "Previous 7 Days", "Older"}));
        f.state->setSelectedSection(AppState::Section::Profile);
        QTest::mouseClick(f.sidebar->historyList()->viewport(), Qt::LeftButton, {}, f.rowCenter(kOffsite));
        QCOMPARE(f.state->selectedSection(), AppState::Section::Chat);
        QTRY_COMPARE(f.state->conversationID(), std::optional<QString>(kOffsite));
        const QModelIndex row = f.model()->index(f.model()->rowOfID(kOffsite));
        QVERIFY(row.data(HistoryModel::ActiveRole).toBool());
        f.state->setSelectedSection(AppState::Section::Profile);
        QVERIFY(!row.data(HistoryModel::ActiveRole).toBool());
    }

    // The search narrows the groups; blanks show everything; the clear button appears only
    // with text and New chat keeps the query.
    void search() {
        Fixture f;
        auto* clear = f.sidebar->findChild<QAbstractButton*>("clearSearchButton");
        QVERIFY(clear->isHidden());
        QTest::keyClicks(f.sidebar->searchField(), QStringLiteral("LISBON"));
        QVERIFY(!clear->isHidden());
        QCOMPARE(f.model()->rowCount(), 2);
        QCOMPARE(f.model()->index(1).data(HistoryModel::TitleRole).toString(),
                 QStringLiteral("Weather in Lisbon"));
        f.sidebar->newChat();
        QCOMPARE(f.sidebar->query(), QStringLiteral("LISBON"));
        f.sidebar->setQuery(QStringLiteral("zzz"));
        QCOMPARE(f.model()->index(0).data(HistoryModel::TitleRole).toString(), QStringLiteral("No matches"));
        f.sidebar->setQuery(QStringLiteral(" \n "));
        QCOMPARE(f.model()->groupLabels().size(), 4);
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(f.sidebar->query(), QString());
        QVERIFY(clear->isHidden());

        f.state->requestHistorySearchFocus();
        QTRY_VERIFY(f.sidebar->searchField()->hasFocus());
    }

    void rename_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QString>("sent");
        QTest::newRow("trimmed") << "  New name  " << false << "New name";
        QTest::newRow("blank") << "   " << false << "";
        QTest::newRow("unchanged") << "Quarterly report outline" << false << "";
        QTest::newRow("escape") << "Other" << true << "";
    }
    void rename() {
        QFETCH(QString, typed);
        QFETCH(bool, escape);
        QFETCH(QString, sent);
        Fixture f;
        f.sidebar->beginRename(listed(*f.state, kReport));
        QLineEdit* field = f.renameField();
        QVERIFY(field);
        QCOMPARE(field->text(), QStringLiteral("Quarterly report outline"));
        field->clear();
        QTest::keyClicks(field, typed);
        f.sidebar->historyList()->setFocus();
        QVERIFY(f.renameField()); // losing focus keeps the field
        QTest::keyClick(f.renameField(), escape ? Qt::Key_Escape : Qt::Key_Return);
        QCOMPARE(f.sidebar->renamingID(), std::nullopt);
        QTRY_VERIFY(!f.renameField());
        if (sent.isEmpty()) {
            QCOMPARE(listed(*f.state, kReport).title, std::optional<QString>("Quarterly report outline"));
            QCoreApplication::processEvents();
            QVERIFY(f.renames().empty());
            return;
        }
        QTRY_COMPARE(listed(*f.state, kReport).title, std::optional<QString>(sent));
        QTRY_COMPARE(f.renames().size(), size_t(1));
        // The entry is logged when the request arrives, its body once it has been read.
        QTRY_VERIFY(QString::fromStdString(f.renames().front().body).contains(sent));
    }

    // An untitled conversation starts empty; a second rename brings the first row back.
    void renameSecondRow() {
        Fixture f;
        f.sidebar->beginRename(listed(*f.state, kReport));
        f.sidebar->beginRename(listed(*f.state, kUntitled));
        QCOMPARE(f.sidebar->renamingID(), std::optional<QString>(kUntitled));
        QTRY_COMPARE(f.sidebar->historyList()->findChildren<QLineEdit*>("renameField").size(), 1);
        QCOMPARE(f.renameField()->text(), QString());
        QVERIFY(!f.model()->index(f.model()->rowOfID(kReport)).data(HistoryModel::RenamingRole).toBool());
        // The field survives the list being redrawn by a search.
        f.sidebar->setQuery(QStringLiteral("photos"));
        QTRY_COMPARE(f.sidebar->historyList()->findChildren<QLineEdit*>("renameField").size(), 1);
        QTRY_COMPARE(f.renameField()->geometry().center().y(), f.rowCenter(kUntitled).y());
    }

    // A copied link opens the conversation it was copied from, whatever its id holds.
    void copiedLinkOpensItsConversation_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("plain") << kUntitled;
        QTest::newRow("slash") << "a/b";
        QTest::newRow("blank, query and fragment marks") << "a b?c#d";
        QTest::newRow("percent sign") << "100%25";
    }
    void copiedLinkOpensItsConversation() {
        QFETCH(QString, id);
        Fixture f;
        devService().withState([&](dev::DevState& s) {
            dev::DevConversation copy = s.conversations.front();
            copy.id = id;
            s.conversations.push_back(copy);
        });
        runTask(f.state->handleURL(QUrl(SidebarNav::chatLink(id))));
        QCOMPARE(f.state->conversationID(), std::optional(id));
    }

    // Both menus hold the same items; the copies put the link or the shown title on the
    // clipboard.
    void rowMenuAndCopies() {
        Fixture f;
        std::unique_ptr<QMenu> menu(f.sidebar->makeRowMenu(listed(*f.state, kUntitled), nullptr));
        QStringList texts;
        for (QAction* action : menu->actions()) {
            texts.append(action->isSeparator() ? QStringLiteral("--") : action->text());
        }
        QCOMPARE(texts, QStringList({"Rename", "Copy link", "Copy title", "--", "Delete"}));
        menu->actions()[1]->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("quelm://chat/") + kUntitled);
        menu->actions()[2]->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Python script to rename photos by date"));

        // The "More actions" square of a row opens the menu without selecting the row.
        const QRect rect =
            f.sidebar->historyList()->visualRect(f.model()->index(f.model()->rowOfID(kOffsite)));
        QTest::mouseClick(f.sidebar->historyList()->viewport(), Qt::LeftButton, {},
                          HistoryDelegate::moreActionsRect(rect).center());
        QTRY_VERIFY(f.sidebar->findChild<QMenu*>("rowMenu"));
        QVERIFY(f.sidebar->findChild<QMenu*>("rowMenu")->isVisible());
        QCOMPARE(f.state->conversationID(), std::nullopt);
        f.sidebar->findChild<QMenu*>("rowMenu")->close();
    }

    void deleteConfirmation_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("confirm");
        // The name is isolated (FSI … PDI): a right-to-left title keeps to its quotes.
        QTest::newRow("titled, cancel")
            << kReport << "\"\u2068Quarterly report outline\u2069\" will be permanently removed." << false;
        QTest::newRow("untitled names this chat")
            << kUntitled << "\"\u2068This chat\u2069\" will be permanently removed." << true;
    }
    void deleteConfirmation() {
        QFETCH(QString, id);
        QFETCH(QString, message);
        QFETCH(bool, confirm);
        Fixture f;
        const qsizetype before = f.state->conversations()->size();
        f.sidebar->requestDelete(listed(*f.state, id));
        QMessageBox* box = f.sidebar->deleteConfirmation();
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Delete chat?"));
        QCOMPARE(box->informativeText(), message);
        // Sized to its text: the sentence with the title on one line, not broken word by word.
        QTRY_COMPARE(unfitText(*box), QString());
        QVERIFY(f.model()->rowOfID(id) >= 0); // nothing goes before the answer
        const std::string path = "/v1/conversations/" + id.toStdString();
        const qint64 requests = f.state->focusInputRequest();
        // It opens on Cancel: a Return meant for the window behind it cancels.
        QTRY_VERIFY(box->focusWidget());
        QCOMPARE(box->focusWidget()->objectName(), QStringLiteral("cancelDeleteButton"));
        if (confirm) {
            QTest::mouseClick(box->findChild<QAbstractButton*>("confirmDeleteButton"), Qt::LeftButton);
        } else {
            QTest::keyClick(box->focusWidget(), Qt::Key_Return);
        }
        QTRY_VERIFY(!f.sidebar->deleteConfirmation());
        if (!confirm) {
            QCoreApplication::processEvents();
            QCOMPARE(f.state->focusInputRequest(), requests);
            QCOMPARE(f.state->conversations()->size(), before);
            QVERIFY(devService().requests("DELETE", path).empty());
            return;
        }
        QTRY_COMPARE(f.model()->rowOfID(id), -1);
        QTRY_COMPARE(devService().requests("DELETE", path).size(), size_t(1));
        // Back to the composer once the box has gone.
        QCOMPARE(f.state->focusInputRequest(), requests + 1);
    }

    // The footer offers the sections that have a screen; the console only to administrators,
    // also when the service's administrator answer comes after sign-in.
    void footer_data() {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("askService");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("member") << false << false << QStringList({"Integrations", "Profile"});
        QTest::newRow("flagged administrator before the service confirms")
            << true << false << QStringList({"Integrations", "Profile"});
        QTest::newRow("service administrator")
            << false << true << QStringList({"Integrations", "Profile", "Admin"});
    }
    void footer() {
        QFETCH(bool, admin);
        QFETCH(bool, askService);
        QFETCH(QStringList, titles);
        Fixture f(admin);
        f.screens.add(AppState::Section::Profile, blankScreen);
        f.screens.add(AppState::Section::Integrations, blankScreen);
        f.screens.add(AppState::Section::Admin, blankScreen,
                      [](const AppState& s) { return AdminOverviewView::isOffered(*s.profile()); });
        // The registry is read when the signed-in user changes.
        f.state->session()->setLoggedIn(*f.state->session()->authStatus().me);
        if (askService) {
            QCOMPARE(f.sidebar->sectionRows().size(), 2);
            runTask(f.state->profile()->load());
        }
        QStringList shown;
        for (SidebarSectionRow* row : f.sidebar->sectionRows()) {
            shown.append(row->text());
        }
        QCOMPARE(shown, titles);
        SidebarSectionRow* profile = f.sidebar->sectionRows()[1];
        QTest::mouseClick(profile, Qt::LeftButton);
        QCOMPARE(f.state->selectedSection(), AppState::Section::Profile);
        QVERIFY(profile->isSelected());
        QVERIFY(!f.sidebar->sectionRows()[0]->isSelected());
    }

    // The history from the keyboard: Down from the search or Tab enters the conversations, the
    // arrows pass over the group headers, Up from the first row goes back to the search, Return
    // or Space opens the row's conversation and the menu key opens its menu, first item active.
    void keyboardWalk() {
        Fixture f;
        QVERIFY(f.activate());
        HistoryListView* list = f.sidebar->historyList();
        f.sidebar->searchField()->setFocus();
        QTest::keyClick(f.sidebar->searchField(), Qt::Key_Down);
        QCOMPARE(f.focused(), list);
        QCOMPARE(f.currentID(), f.idAt(0));
        QTest::keyClick(list, Qt::Key_Down); // over the "Yesterday" header
        QCOMPARE(f.currentID(), f.idAt(1));
        QTest::keyClick(list, Qt::Key_End);
        const QString last = f.currentID();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(f.currentID(), last); // the last row stays
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(f.currentID(), f.idAt(0));
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(f.focused(), f.sidebar->searchField());
        QTest::keyClick(f.sidebar->searchField(), Qt::Key_Tab);
        QCOMPARE(f.focused(), list);

        f.state->setSelectedSection(AppState::Section::Profile);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(f.state->selectedSection(), AppState::Section::Chat);
        QTRY_COMPARE(f.state->conversationID(), std::optional<QString>(f.idAt(1)));
        QCOMPARE(f.focused(), list);
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Space);
        QTRY_COMPARE(f.state->conversationID(), std::optional<QString>(f.idAt(0)));

        // Tab goes on to the row's "More actions", which opens the same menu.
        QTest::keyClick(list, Qt::Key_Tab);
        SymbolButton* more = list->moreActionsButton();
        QCOMPARE(f.focused(), more);
        QCOMPARE(more->accessibleName(), QStringLiteral("More actions"));
        QCOMPARE(list->moreActionsRow(), f.model()->rowOfID(f.idAt(0)));
        QTest::keyClick(more, Qt::Key_Space);
        QTRY_VERIFY(f.sidebar->findChild<QMenu*>("rowMenu"));
        QMenu* menu = f.sidebar->findChild<QMenu*>("rowMenu");
        QTRY_VERIFY(menu->isVisible());
        menu->close();
        QTRY_VERIFY(!f.sidebar->findChild<QMenu*>("rowMenu"));

        list->setFocus();
        QTest::keyClick(list, Qt::Key_Menu);
        QTRY_VERIFY(f.sidebar->findChild<QMenu*>("rowMenu"));
        menu = f.sidebar->findChild<QMenu*>("rowMenu");
        QCOMPARE(menu->activeAction(), menu->actions().value(0));
        // Rename from the menu: the keyboard goes to the field, not to what had it before.
        QTest::keyClick(menu, Qt::Key_Return);
        QVERIFY(f.renameField());
        // The test's platform leaves no window active after a menu; a desktop gives it back.
        QTRY_VERIFY(!f.sidebar->findChild<QMenu*>("rowMenu"));
        QVERIFY(f.activate());
        QTRY_COMPARE(f.focused(), f.renameField());
        QCOMPARE(f.sidebar->renamingID(), std::optional<QString>(f.idAt(0)));
        // Escape gives the keyboard back to the row.
        QTest::keyClick(f.renameField(), Qt::Key_Escape);
        QCOMPARE(f.focused(), list);
        QCOMPARE(f.currentID(), f.idAt(0));
    }

    // Escape in the search clears it; the next one leaves the field for the composer's request
    // when the chat shows, and for the history otherwise.
    void escapeInSearch_data() {
        QTest::addColumn<bool>("chat");
        QTest::newRow("chat") << true;
        QTest::newRow("another section") << false;
    }
    void escapeInSearch() {
        QFETCH(bool, chat);
        Fixture f;
        QVERIFY(f.activate());
        f.state->setSelectedSection(chat ? AppState::Section::Chat : AppState::Section::Profile);
        QLineEdit* search = f.sidebar->searchField();
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("lisbon"));
        QTest::keyClick(search, Qt::Key_Escape);
        QCOMPARE(search->text(), QString());
        QCOMPARE(f.focused(), search);
        const qint64 requests = f.state->focusInputRequest();
        QTest::keyClick(search, Qt::Key_Escape);
        QCOMPARE(f.state->focusInputRequest(), requests + (chat ? 1 : 0));
        QVERIFY(f.focused() != search);
        QVERIFY(f.focused());
    }

    // A rename survives the list changing under it: the field, its text and the keyboard stay,
    // and Return sends what was typed. A rename that ends with Return asks for the composer.
    void renameSurvivesReload() {
        Fixture f;
        QVERIFY(f.activate());
        f.sidebar->beginRename(listed(*f.state, kReport));
        QPointer<QLineEdit> field = f.renameField();
        QVERIFY(field);
        QTRY_COMPARE(f.focused(), field.data());
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("Half"));
        runTask(f.state->conversationList()->load());
        f.sidebar->setQuery(QStringLiteral("o"));
        QCoreApplication::processEvents();
        QCOMPARE(f.renameField(), field.data());
        QCOMPARE(f.focused(), field.data());
        QTRY_COMPARE(field->geometry().center().y(), f.rowCenter(kReport).y());
        QTest::keyClicks(field, QStringLiteral(" done"));
        const qint64 requests = f.state->focusInputRequest();
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(f.state->focusInputRequest(), requests + 1);
        QTRY_COMPARE(listed(*f.state, kReport).title, std::optional<QString>("Half done"));
        // Nothing took the request here: the keyboard is back on the row, never nowhere.
        QCOMPARE(f.focused(), f.sidebar->historyList());
    }

    // The section rows follow the last conversation and scroll with the history instead of
    // taking the bottom of a small window; a row reached with Tab is scrolled into view.
    void footerScrollsWithHistory() {
        Fixture f;
        f.screens.add(AppState::Section::Profile, blankScreen);
        f.state->session()->setLoggedIn(*f.state->session()->authStatus().me);
        f.sidebar->resize(240, 260);
        QVERIFY(f.activate());
        HistoryListView* list = f.sidebar->historyList();
        QWidget* footer = list->footer();
        QVERIFY(footer);
        QVERIFY(list->viewport()->isAncestorOf(footer));
        QTRY_VERIFY(footer->y() >= list->visualRect(f.model()->index(f.model()->rowCount() - 1)).bottom());
        QVERIFY(footer->y() > list->viewport()->height()); // below the fold, not pinned
        QVERIFY(list->verticalScrollBar()->maximum() > 0);
        SidebarSectionRow* profile = f.sidebar->sectionRows().constLast();
        profile->setFocus(Qt::TabFocusReason);
        const QRect shown(profile->mapTo(list->viewport(), QPoint(0, 0)), profile->size());
        QVERIFY2(list->viewport()->rect().contains(shown),
                 qPrintable(QStringLiteral("row %1+%2, footer %3, bar %4/%5, viewport %6")
                                .arg(shown.y())
                                .arg(shown.height())
                                .arg(footer->y())
                                .arg(list->verticalScrollBar()->value())
                                .arg(list->verticalScrollBar()->maximum())
                                .arg(list->viewport()->height())));
        list->verticalScrollBar()->setValue(0);
        QCOMPARE(footer->y(), list->visualRect(f.model()->index(f.model()->rowCount() - 1)).bottom() + 1);
    }

    // "More actions" fades in over the row under the pointer.
    void moreActionsFadesIn() {
        Fixture f;
        Motion::setScale(1);
        HistoryListView* list = f.sidebar->historyList();
        QTest::mouseMove(list->viewport(), f.rowCenter(kOffsite));
        SymbolButton* more = list->moreActionsButton();
        QTRY_VERIFY(more->isVisible());
        QCOMPARE(list->moreActionsRow(), f.model()->rowOfID(kOffsite));
        QVERIFY(more->contentOpacity() < 0.5);
        QTRY_COMPARE(more->contentOpacity(), 1.0);
        Motion::setScale(0);
        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_VERIFY(f.sidebar->findChild<QMenu*>("rowMenu"));
        f.sidebar->findChild<QMenu*>("rowMenu")->close();
    }

private:
    QTemporaryDir m_settingsDir;
};

QTEST_MAIN(TestSidebarNav)
#include "tst_sidebarnav.moc"
