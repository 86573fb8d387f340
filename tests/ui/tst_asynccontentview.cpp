/*
 * Exercises AsyncContentView, which derives one of loading, error, empty or content from a State.
 * For content it shows the widget from its factory; for error or empty it shows an UnavailableView
 * panel, with a retry button named asyncRetry when a retry is set. The tests read shown() and find
 * the children by type and object name. Retries are coroutines that only bump a shared counter.
 * setState drives the transitions, and the keyboard test adds a FocusHandOff fallback to see where
 * focus lands when the panel is swapped.
 */
#include "ui/AsyncContentView.h"
#include "ui/FocusHandOff.h"
#include "ui/Motion.h"
#include "ui/UnavailableView.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace quelm;

// QFETCH needs these types registered as metatypes to carry them in test data columns.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(AsyncContentView::Shown)

namespace {

// The counter is shared so that it outlives the view and each copy of the retry lambda.
QCoro::Task<void> countRetry(std::shared_ptr<int> count) {
    ++*count;
    co_return;
}

} // namespace

class TestAsyncContentView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setScale(0); }

    // The first state that applies wins: loading, then error, then empty, then content.
    void precedence_data() {
        QTest::addColumn<bool>("isLoading");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<bool>("isEmpty");
        QTest::addColumn<bool>("withRetry");
        QTest::addColumn<AsyncContentView::Shown>("shown");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("button");

        using S = AsyncContentView::Shown;
        const std::optional<QString> none;
        const std::optional<QString> failure = QStringLiteral("Request failed (HTTP 500)");
        // Loading shows neither a panel nor a button, and the content factory is never called.
        QTest::newRow("loading hides error and empty") << true << failure << true << true << S::Loading << ""
                                                       << ""
                                                       << "";
        QTest::newRow("error before empty")
            << false << failure << true << true << S::Error << "Something went wrong"
            << "Request failed (HTTP 500)"
            << "Try again";
        // An error holding an empty string still counts as an error, because the optional has a
        // value; only the description is blank.
        QTest::newRow("empty error text is an error") << false << std::optional<QString>(QString()) << false
                                                      << true << S::Error << "Something went wrong"
                                                      << ""
                                                      << "Try again";
        QTest::newRow("error without retry has no button")
            << false << failure << false << false << S::Error << "Something went wrong"
            << "Request failed (HTTP 500)"
            << "";
        QTest::newRow("empty with refresh") << false << none << true << true << S::Empty << "No members"
                                            << ""
                                            << "Refresh";
        QTest::newRow("empty without retry has no button")
            << false << none << true << false << S::Empty << "No members"
            << ""
            << "";
        QTest::newRow("content") << false << none << false << true << S::Content << ""
                                 << ""
                                 << "";
    }
    void precedence() {
        QFETCH(bool, isLoading);
        QFETCH(std::optional<QString>, error);
        QFETCH(bool, isEmpty);
        QFETCH(bool, withRetry);
        QFETCH(AsyncContentView::Shown, shown);
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(QString, button);

        auto count = std::make_shared<int>(0);
        AsyncContentView::State state;
        state.isLoading = isLoading;
        state.error = error;
        state.isEmpty = isEmpty;
        state.emptyText = QStringLiteral("No members");
        state.emptySymbol = QStringLiteral("person.2");
        if (withRetry) {
            // Without a retry neither the error nor the empty panel offers a button.
            state.retry = [count] { return countRetry(count); };
        }
        QWidget* built = nullptr;
        // built stays null unless content is shown, which shows the factory runs only for content.
        AsyncContentView view(state, [&built](QWidget* parent) {
            built = new QLabel(QStringLiteral("the content"), parent);
            return built;
        });
        QCOMPARE(view.shown(), shown);
        QCOMPARE(view.contentWidget() != nullptr, shown == AsyncContentView::Shown::Content);
        QCOMPARE(built != nullptr, shown == AsyncContentView::Shown::Content);

        auto* panel = view.findChild<UnavailableView*>();
        // An empty expected title means no UnavailableView may exist at all.
        QCOMPARE(panel != nullptr, !title.isEmpty());
        if (panel) {
            QCOMPARE(panel->title(), title);
            QCOMPARE(panel->description(), description);
        }
        auto* retry = view.findChild<QPushButton*>(QStringLiteral("asyncRetry"));
        QCOMPARE(retry != nullptr, !button.isEmpty());
        if (retry) {
            QCOMPARE(retry->text(), button);
        }
    }

    // Each press starts one more retry; the view's own state does not change.
    void everyPressStartsARetry() {
        auto count = std::make_shared<int>(0);
        AsyncContentView::State state;
        state.error = QStringLiteral("offline");
        state.retry = [count] { return countRetry(count); };
        AsyncContentView view(state, [](QWidget* parent) { return new QWidget(parent); });
        auto* retry = view.findChild<QPushButton*>(QStringLiteral("asyncRetry"));
        QVERIFY(retry);
        // Two clicks start two tasks. QTRY_COMPARE waits for the event loop to run them, because
        // they may not finish inside click().
        retry->click();
        retry->click();
        QTRY_COMPARE(*count, 2);
        QCOMPARE(view.shown(), AsyncContentView::Shown::Error);
    }

    // The owner's new state replaces the panel; content that stays shown is kept.
    void followsTheOwnersState() {
        int builds = 0;
        AsyncContentView::State loading;
        loading.isLoading = true;
        AsyncContentView view(loading, [&builds](QWidget* parent) {
            ++builds;
            return new QWidget(parent);
        });
        QCOMPARE(view.shown(), AsyncContentView::Shown::Loading);
        // A default State has no loading, no error and no empty flag, so it shows content.
        view.setState(AsyncContentView::State{});
        QCOMPARE(view.shown(), AsyncContentView::Shown::Content);
        QWidget* first = view.contentWidget();
        // Setting a state that still shows content keeps the same widget and does not call the
        // factory again.
        view.setState(AsyncContentView::State{});
        QCOMPARE(view.contentWidget(), first);
        QCOMPARE(builds, 1);
        AsyncContentView::State failed;
        failed.error = QStringLiteral("gone");
        view.setState(failed);
        QCOMPARE(view.shown(), AsyncContentView::Shown::Error);
        // The new error's text replaces the panel's description.
        QCOMPARE(view.findChild<UnavailableView*>()->description(), QStringLiteral("gone"));
    }

    // A panel replaced while one of its controls has the keyboard keeps it on the view; the
    // panel that comes back takes it only when it takes the keyboard itself. Never one of its
    // controls (its first may switch or sign out, and the next Space would press it): the
    // keyboard goes to the fallback around the view (where its screen is entered), else the view
    // keeps it. Never another control of the window outside the view.
    void keyboardStaysOnTheView_data() {
        QTest::addColumn<bool>("panelTakesKeyboard");
        QTest::addColumn<bool>("withFallback");
        QTest::addColumn<QString>("landing");
        QTest::addColumn<QString>("afterTab");
        QTest::newRow("a panel that takes the keyboard") << true << true << "form"
                                                         << "switchButton";
        QTest::newRow("a panel that does not, an entrance around") << false << true << "entrance" << "";
        QTest::newRow("a panel that does not, no entrance") << false << false << "view" << "";
    }

    void keyboardStaysOnTheView() {
        QFETCH(bool, panelTakesKeyboard);
        QFETCH(bool, withFallback);
        QFETCH(QString, landing);
        QFETCH(QString, afterTab);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* entrance = new QPushButton(QStringLiteral("Entrance"), &window);
        entrance->setObjectName(QStringLiteral("entrance"));
        layout->addWidget(entrance);
        auto* area = new QWidget(&window);
        auto* areaLayout = new QVBoxLayout(area);
        layout->addWidget(area);
        if (withFallback) {
            // When the panel cannot keep the keyboard, focus inside area is handed to entrance.
            FocusHandOff::setFallback(area, entrance);
        }
        AsyncContentView::State ready;
        // Each row decides whether the content panel accepts focus itself; its two buttons always
        // do.
        auto* view = new AsyncContentView(ready, [panelTakesKeyboard](QWidget* parent) {
            auto* panel = new QWidget(parent);
            panel->setObjectName(QStringLiteral("form"));
            panel->setFocusPolicy(panelTakesKeyboard ? Qt::StrongFocus : Qt::NoFocus);
            auto* box = new QVBoxLayout(panel);
            for (const char* name : {"switchButton", "signOutButton"}) {
                auto* button = new QPushButton(QString::fromLatin1(name), panel);
                button->setObjectName(QString::fromLatin1(name));
                box->addWidget(button);
            }
            return panel;
        });
        view->setObjectName(QStringLiteral("view"));
        areaLayout->addWidget(view);
        auto* outside = new QPushButton(QStringLiteral("Outside"), &window);
        layout->addWidget(outside);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Starts with the keyboard on a control inside the content, which the loading state then
        // removes.
        view->findChild<QPushButton*>("switchButton")->setFocus();
        AsyncContentView::State loading;
        loading.isLoading = true;
        view->setState(loading);
        // While loading, focus must stay on the view or inside it and not jump to outside or be
        // lost.
        QVERIFY(QApplication::focusWidget());
        QVERIFY(QApplication::focusWidget() == view || view->isAncestorOf(QApplication::focusWidget()));
        // Back to the ready state. landing names where focus must end: the panel ("form"), the
        // fallback ("entrance") or the view itself ("view").
        view->setState(ready);
        QCOMPARE(QApplication::focusWidget()->objectName(), landing);
        if (afterTab.isEmpty()) {
            return;
        }
        // From the panel that took the keyboard, Tab moves to its first button, switchButton.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), afterTab);
    }
};

QTEST_MAIN(TestAsyncContentView)
#include "tst_asynccontentview.moc"
