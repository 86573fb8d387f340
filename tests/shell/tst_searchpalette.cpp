// The search palette: filtering as the user types, the keys, opening, and its panel's
// showing and hiding.

#include "support/AppStateHarness.h"
#include "shell/panels/SearchPaletteController.h"
#include "shell/panels/SearchPaletteView.h"
#include "shell/panels/SpotlightPanel.h"
#include "ui/Motion.h"
#include "support/ScreenTestSetup.h"

#include <QLineEdit>
#include <QListView>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace quelm;
using namespace quelm::test;

namespace {

QStringList titles(const QList<ConversationSummary>& list) {
    QStringList out;
    for (const auto& c : list) {
        out << c.title.value_or(c.summary.value_or(QStringLiteral("-")));
    }
    return out;
}

struct Fixture {
    Session session;
    std::unique_ptr<AppState> state = session.makeState();
    SearchPaletteController palette;

    explicit Fixture(bool signIn = true) {
        if (signIn) {
            bootstrapSignedIn(session, *state);
            QTRY_VERIFY(state->conversations().has_value());
        }
        palette.setState(state.get());
        palette.show();
    }
    SearchPaletteView* view() const { return palette.view(); }
    QLineEdit* field() const { return view()->findChild<QLineEdit*>(QStringLiteral("paletteQuery")); }
    QListView* list() const { return view()->findChild<QListView*>(QStringLiteral("paletteResults")); }
    // The row drawn as selected, -1 when none is.
    int selectedRow() const {
        const QAbstractItemModel* model = list()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data(SearchPaletteModel::SelectedRole).toBool()) {
                return row;
            }
        }
        return -1;
    }
};

} // namespace

class TestSearchPalette : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(startScreenTests(m_settingsDir)); }
    void init() {
        resetService();
        Motion::setScale(0);
    }

    void filtering_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("empty");
        // The demo list, newest first.
        QTest::newRow("none") << ""
                              << QStringList({"-", "Python script to rename photos by date",
                                              "Weather in Lisbon", "Quarterly report outline",
                                              "Team offsite ideas"})
                              << "";
        QTest::newRow("title") << "  OFFSITE " << QStringList({"Team offsite ideas"}) << "";
        QTest::newRow("summary") << "exif" << QStringList() << "No matches";
        QTest::newRow("untitled summary")
            << "photos" << QStringList({"Python script to rename photos by date"}) << "";
        QTest::newRow("blanks") << "   "
                                << QStringList({"-", "Python script to rename photos by date",
                                                "Weather in Lisbon", "Quarterly report outline",
                                                "Team offsite ideas"})
                                << "";
    }
    void filtering() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QFETCH(QString, empty);
        Fixture f;
        QTest::keyClicks(f.field(), query);
        QCOMPARE(titles(f.view()->results()), expected);
        QCOMPARE(f.view()->emptyText(), empty);
    }

    // Before the list has loaded, an empty query reads "No conversations yet"; blanks read
    // "No matches".
    void emptyTexts() {
        Fixture f(false);
        QCOMPARE(f.view()->emptyText(), QStringLiteral("No conversations yet"));
        QTest::keyClicks(f.field(), QStringLiteral(" "));
        QCOMPARE(f.view()->emptyText(), QStringLiteral("No matches"));
    }

    // The selection stays inside the list, typing puts it back on the first row, and Return
    // opens the selected conversation, hides the palette and shows the chat.
    void keys() {
        Fixture f;
        f.state->setSelectedSection(AppState::Section::Profile);
        QTest::keyClick(f.field(), Qt::Key_Up);
        QCOMPARE(f.selectedRow(), 0);
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(f.field(), Qt::Key_Down);
        }
        QCOMPARE(f.selectedRow(), 4);
        QTest::keyClicks(f.field(), QStringLiteral("e"));
        QCOMPARE(f.selectedRow(), 0);
        f.field()->clear();
        QTest::keyClick(f.field(), Qt::Key_Down);
        QTest::keyClick(f.field(), Qt::Key_Down);
        const QString third = f.view()->results().at(2).id;
        QTest::keyClick(f.field(), Qt::Key_Return);
        QVERIFY(!f.palette.panel()->isVisible());
        QTRY_COMPARE(f.state->conversationID(), std::optional<QString>(third));
        QCOMPARE(f.state->selectedSection(), AppState::Section::Chat);

        // The query stays for the next showing.
        f.palette.show();
        QCOMPARE(f.view()->query(), QString());
        QTest::keyClicks(f.field(), QStringLiteral("lisbon"));
        QTest::keyClick(f.field(), Qt::Key_Escape);
        QVERIFY(!f.palette.panel()->isVisible());
        f.palette.show();
        QCOMPARE(f.view()->query(), QStringLiteral("lisbon"));
        QCOMPARE(f.selectedRow(), 0);
        // Selected: what is typed next is a new search, not more of the old one.
        QCOMPARE(f.field()->selectedText(), QStringLiteral("lisbon"));
        QTest::keyClicks(f.field(), QStringLiteral("offsite"));
        QCOMPARE(f.view()->query(), QStringLiteral("offsite"));
        QCOMPARE(titles(f.view()->results()), QStringList({"Team offsite ideas"}));
    }

    // Opening from the palette shows the chat, from whichever section was shown, and hands the
    // keyboard to its composer; Escape asks for nothing and leaves the section alone.
    void openingShowsTheChatsComposer_data() {
        QTest::addColumn<AppState::Section>("section");
        QTest::newRow("chat") << AppState::Section::Chat;
        QTest::newRow("profile") << AppState::Section::Profile;
        QTest::newRow("workspace") << AppState::Section::Workspace;
        QTest::newRow("marketplace") << AppState::Section::Marketplace;
    }
    void openingShowsTheChatsComposer() {
        QFETCH(AppState::Section, section);
        Fixture f;
        f.state->setSelectedSection(section);
        const qint64 requests = f.state->focusInputRequest();
        QTest::keyClick(f.field(), Qt::Key_Escape);
        QCOMPARE(f.state->focusInputRequest(), requests);
        QCOMPARE(f.state->selectedSection(), section);
        f.palette.show();
        QTest::keyClick(f.field(), Qt::Key_Return);
        QCOMPARE(f.state->selectedSection(), AppState::Section::Chat);
        QCOMPARE(f.state->focusInputRequest(), requests + 1);
        QTRY_VERIFY(f.state->conversationID().has_value());
    }

    // Return with nothing to open keeps the palette; a click opens the row under it.
    void returnWithoutRowsAndClicks() {
        Fixture f;
        QTest::keyClicks(f.field(), QStringLiteral("zzz"));
        QTest::keyClick(f.field(), Qt::Key_Return);
        QVERIFY(f.palette.panel()->isVisible());
        f.field()->clear();
        QListView* list = f.list();
        QTRY_VERIFY(list->isVisible());
        const QModelIndex second = list->model()->index(1, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(second).center());
        QVERIFY(!f.palette.panel()->isVisible());
        QTRY_COMPARE(f.state->conversationID(), std::optional<QString>(f.view()->results().at(1).id));
    }

    // Without a state nothing shows; a showing during the fade-out stays shown; the size the
    // user gave the panel stays, centred near the top of the screen.
    void panel() {
        SearchPaletteController bare;
        bare.show();
        QVERIFY(!bare.panel());

        Fixture f(false);
        SpotlightPanel* panel = f.palette.panel();
        QCOMPARE(panel->size(), QSize(560, 420));
        QCOMPARE(panel->minimumSize(), QSize(420, 200));
        panel->resize(500, 300);
        f.palette.show();
        const QRect area = SpotlightPanel::screenAreaUnderMouse();
        QCOMPARE(panel->geometry(), QRect(area.x() + (area.width() - 500) / 2, area.top() + 120, 500, 300));

        Motion::setScale(1);
        f.palette.hide();
        QVERIFY(panel->isDismissing());
        f.palette.show();
        QVERIFY(!panel->isDismissing());
        QTRY_COMPARE(panel->windowOpacity(), 1.0);
        QVERIFY(panel->isVisible());
        f.palette.hide();
        QTRY_VERIFY(!panel->isVisible());
    }

    // The frameless palette moves when dragged by its background and resizes when dragged by
    // an edge (not below its least size); a press that a control takes moves nothing. The size
    // the user gave it stays at the next showing, centred again.
    void dragsAndResizes_data() {
        QTest::addColumn<QString>("where"); // what is pressed, in panel coordinates
        QTest::addColumn<QPoint>("drag");
        QTest::addColumn<QRect>("change"); // of x, y, width and height
        QTest::newRow("background") << "background" << QPoint(30, 40) << QRect(30, 40, 0, 0);
        QTest::newRow("right edge") << "right" << QPoint(60, 10) << QRect(0, 0, 60, 0);
        QTest::newRow("left edge") << "left" << QPoint(-50, 10) << QRect(-50, 0, 50, 0);
        QTest::newRow("bottom edge") << "bottom" << QPoint(10, 40) << QRect(0, 0, 0, 40);
        QTest::newRow("corner past the least size")
            << "bottom right" << QPoint(-400, -400) << QRect(0, 0, 420 - 560, 200 - 420);
        QTest::newRow("the query field") << "field" << QPoint(30, 40) << QRect();
    }

    void dragsAndResizes() {
        QFETCH(QString, where);
        QFETCH(QPoint, drag);
        QFETCH(QRect, change);
        Fixture f(false);
        SpotlightPanel* panel = f.palette.panel();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        const QRect before = panel->geometry();
        const int w = before.width();
        const int h = before.height();
        const QHash<QString, QPoint> points{{"background", QPoint(10, 22)},
                                            {"right", QPoint(w - 2, h / 2)},
                                            {"left", QPoint(1, h / 2)},
                                            {"bottom", QPoint(w / 2, h - 2)},
                                            {"bottom right", QPoint(w - 2, h - 2)},
                                            {"field", f.field()->mapTo(panel, QPoint(20, 5))}};
        const QPoint at = points.value(where);
        QWindow* window = panel->windowHandle();
        const QPoint pointer = window->mapToGlobal(at + drag);
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QTest::mouseMove(window, at + drag);
        // Released where the pointer is, in the coordinates of the window as it now lies.
        QTest::mouseRelease(window, Qt::LeftButton, {}, window->mapFromGlobal(pointer));
        const QRect after(before.x() + change.x(), before.y() + change.y(), w + change.width(),
                          h + change.height());
        QCOMPARE(panel->geometry(), after);

        f.palette.hide();
        QTRY_VERIFY(!panel->isVisible());
        f.palette.show();
        const QRect area = SpotlightPanel::screenAreaUnderMouse();
        QCOMPARE(panel->geometry(), QRect(area.x() + (area.width() - after.width()) / 2, area.top() + 120,
                                          after.width(), after.height()));
    }

    // Without a compositor the panel's window is cut to its rounded plate, so no black corners
    // show; with one the translucent corners need no cut.
    void cornersWithoutCompositor_data() {
        QTest::addColumn<bool>("composites");
        QTest::newRow("compositor") << true;
        QTest::newRow("no compositor") << false;
    }
    void cornersWithoutCompositor() {
        QFETCH(bool, composites);
        Fixture f(false);
        SpotlightPanel* panel = f.palette.panel();
        panel->setCompositingProbe([composites] { return composites; });
        f.palette.show();
        QCOMPARE(panel->mask().isEmpty(), composites);
        if (!composites) {
            QVERIFY(!panel->mask().contains(QPoint(1, 1)));
            QVERIFY(!panel->mask().contains(QPoint(panel->width() - 2, panel->height() - 2)));
            QVERIFY(panel->mask().contains(QPoint(panel->width() / 2, 1)));
            QVERIFY(panel->mask().contains(panel->rect().center()));
            // A panel the user resizes is cut to its new size.
            panel->resize(500, 300);
            QVERIFY(panel->mask().contains(QPoint(250, 298)));
            QVERIFY(!panel->mask().contains(QPoint(498, 298)));
        }
        f.palette.hide();
        QTRY_VERIFY(!panel->isVisible());
    }

private:
    QTemporaryDir m_settingsDir;
};

QTEST_MAIN(TestSearchPalette)
#include "tst_searchpalette.moc"
