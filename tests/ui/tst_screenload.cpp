#include "ui/ScreenLoad.h"

#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

using namespace quelm;

namespace {

// What the loads saw: the token each one got, in order.
struct Loads {
    std::vector<CancelToken> tokens;
};

QCoro::Task<void> recordLoad(std::shared_ptr<Loads> loads, CancelToken cancel) {
    loads->tokens.push_back(cancel);
    co_return;
}

ScreenLoad::Load recording(const std::shared_ptr<Loads>& loads) {
    return [loads](CancelToken cancel) { return recordLoad(loads, cancel); };
}

} // namespace

class TestScreenLoad : public QObject {
    Q_OBJECT
private slots:
    // Each appearance loads once, in the next turn; leaving cancels that load, and the next
    // appearance loads afresh.
    void loadsOnEachAppearance() {
        QWidget screen;
        auto loads = std::make_shared<Loads>();
        new ScreenLoad(&screen, recording(loads));
        QCoreApplication::processEvents();
        QVERIFY(loads->tokens.empty());

        screen.show();
        QVERIFY(loads->tokens.empty());
        QTRY_COMPARE(loads->tokens.size(), size_t(1));
        QVERIFY(!loads->tokens[0].isCancelled());

        screen.hide();
        QVERIFY(loads->tokens[0].isCancelled());

        screen.show();
        QTRY_COMPARE(loads->tokens.size(), size_t(2));
        QVERIFY(!loads->tokens[1].isCancelled());
    }

    // A screen shown and hidden again in one turn never loads; restart replaces the running
    // load while shown and does nothing while hidden.
    void restartAndQuickHide() {
        QWidget screen;
        auto loads = std::make_shared<Loads>();
        auto* load = new ScreenLoad(&screen, recording(loads));
        screen.show();
        screen.hide();
        load->restart();
        QCoreApplication::processEvents();
        QVERIFY(loads->tokens.empty());

        screen.show();
        QTRY_COMPARE(loads->tokens.size(), size_t(1));
        load->restart();
        QVERIFY(loads->tokens[0].isCancelled());
        QTRY_COMPARE(loads->tokens.size(), size_t(2));
        QVERIFY(!loads->tokens[1].isCancelled());
    }

    // A load still running when its screen goes away is cancelled.
    void destroyingTheScreenCancels() {
        auto screen = std::make_unique<QWidget>();
        auto loads = std::make_shared<Loads>();
        new ScreenLoad(screen.get(), recording(loads));
        screen->show();
        QTRY_COMPARE(loads->tokens.size(), size_t(1));
        screen.reset();
        QVERIFY(loads->tokens[0].isCancelled());
    }
};

QTEST_MAIN(TestScreenLoad)
#include "tst_screenload.moc"
