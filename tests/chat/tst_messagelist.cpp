#include "chat/BackdropVeil.h"
#include "chat/JumpToLatestButton.h"
#include "chat/MessageList.h"
#include "ui/Motion.h"

#include <QApplication>
#include <QMap>
#include <QPointer>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>
#include <QMouseEvent>
#include <QWheelEvent>

using namespace quelm;

namespace {

// A row of a given height that reports changes the way real rows do (updateGeometry).
class FakeRow : public QWidget {
public:
    FakeRow(int height, QWidget* parent)
        : QWidget(parent)
        , m_height(height) {}
    QSize sizeHint() const override { return {100, m_height}; }
    // Takes the mouse like a row with selectable text does.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void grow(int by) {
        m_height += by;
        updateGeometry();
    }

private:
    int m_height;
};

} // namespace

// The lazy row column and following the newest content, on rows of known heights.
class TestMessageList : public QObject {
    Q_OBJECT

    std::unique_ptr<MessageList> m_list;
    QList<int> m_heights;
    int m_built = 0;

    // `count` rows of `height`, estimated at `estimate`; `exceptions` maps rows to other heights,
    // estimated right. makeList also waits until the list has been shown and has settled.
    void showList(int count, int height, int estimate, const QMap<int, int>& exceptions = {}) {
        m_heights = QList<int>(count, height);
        for (auto it = exceptions.begin(); it != exceptions.end(); ++it) {
            m_heights[it.key()] = it.value();
        }
        m_list = std::make_unique<MessageList>();
        m_list->resize(600, 500);
        m_list->setRowFactory([this](int index, QWidget* parent) {
            ++m_built;
            return new FakeRow(m_heights.value(index, 40), parent);
        });
        m_list->setHeightEstimator(
            [estimate, exceptions](int index, int) { return exceptions.value(index, estimate); });
        m_list->resetRows(count);
        m_list->show();
    }

    void makeList(int count, int height, int estimate, const QMap<int, int>& exceptions = {}) {
        showList(count, height, estimate, exceptions);
        QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
        settle();
    }

    // Built rows that lie wholly outside the viewport.
    int builtOutsideViewport() const {
        int outside = 0;
        for (int i = 0; i < m_list->rowCount(); ++i) {
            const QWidget* row = m_list->rowWidget(i);
            if (row && row->isVisible() && !row->geometry().intersects(m_list->viewport()->rect())) {
                ++outside;
            }
        }
        return outside;
    }

    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    FakeRow* lastRow() const { return static_cast<FakeRow*>(m_list->rowWidget(m_list->rowCount() - 1)); }
    QScrollBar* bar() const { return m_list->verticalScrollBar(); }
    bool atBottom() const { return bar()->value() == m_list->bottomScrollValue(); }

    void wheel(int angle) {
        const QPointF pos(300, 250);
        QWheelEvent event(pos, m_list->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_list->viewport(), &event);
        settle();
    }

private slots:
    void initTestCase() { Motion::setScale(0); }

    void cleanup() {
        m_list.reset();
        m_built = 0;
    }

    // Opening a long transcript shows its end at once and builds only the rows near it.
    void buildsOnlyRowsNearTheViewport() {
        makeList(1000, 60, 60);
        QVERIFY(atBottom());
        QVERIFY(m_list->stickToBottom());
        QVERIFY(lastRow() != nullptr);
        QVERIFY(lastRow()->isVisible());
        QVERIFY(m_list->rowWidget(0) == nullptr);
        QVERIFY2(m_list->builtRowCount() < 40, qPrintable(QString::number(m_list->builtRowCount())));
        QVERIFY(m_built < 60);
        // The last row ends 29 px above the visible bottom: row spacing and the anchor.
        const QRect last = lastRow()->geometry();
        QCOMPARE(m_list->viewport()->height() - (last.y() + last.height()),
                 MessageList::kRowSpacing + MessageList::kAnchorHeight);
    }

    // The first picture waits only for the rows it shows; the rows just above, built ahead of a
    // scroll, follow once it has been painted.
    void rowsBeyondTheViewportWaitForTheFirstPaint() {
        showList(1000, 60, 60);
        QVERIFY(lastRow() != nullptr);
        QVERIFY(lastRow()->isVisible());
        QCOMPARE(builtOutsideViewport(), 0);
        QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
        QTRY_VERIFY(builtOutsideViewport() > 0);
        QVERIFY(atBottom());
        QVERIFY2(m_list->builtRowCount() < 40, qPrintable(QString::number(m_list->builtRowCount())));
    }

    // A jump far into the transcript builds the rows the screen shows in that event; those
    // around them follow in later turns.
    void aJumpBuildsTheScreenFirst() {
        makeList(1000, 60, 60);
        QTRY_VERIFY(builtOutsideViewport() > 0);
        m_list->setStickToBottom(false);
        bar()->setValue(m_list->rowTop(500));
        QVERIFY(m_list->rowWidget(500) && m_list->rowWidget(500)->isVisible());
        QCOMPARE(m_list->rowWidget(500)->y(), 0);
        QCOMPARE(builtOutsideViewport(), 0);
        QTRY_VERIFY(m_list->rowWidget(498) && m_list->rowWidget(505));
        QCOMPARE(m_list->rowWidget(500)->y(), 0);
    }

    // Hundreds of rows that come as one change (another version's messages) are built only
    // where the list shows them; as many going away leave the list as it was.
    void manyRowsAtOnce() {
        makeList(20, 60, 60);
        const int builtBefore = m_built;
        m_heights = m_heights.mid(0, 10) + QList<int>(500, 50) + m_heights.mid(10);
        m_list->insertRows(10, 509);
        QCOMPARE(m_built, builtBefore);
        QCOMPARE(m_list->rowCount(), 520);
        settle();
        QVERIFY(atBottom());
        QVERIFY(lastRow() && lastRow()->isVisible());
        QVERIFY2(m_built - builtBefore < 40, qPrintable(QString::number(m_built - builtBefore)));
        QCOMPARE(m_list->rowHeight(300), 60); // estimated, not built

        m_heights = m_heights.mid(0, 10) + m_heights.mid(510);
        m_list->removeRows(10, 509);
        settle();
        QCOMPARE(m_list->rowCount(), 20);
        QVERIFY(atBottom());
        QCOMPARE(lastRow()->height(), 60);
        QCOMPARE(lastRow()->y() + 60, m_list->viewport()->height() - 29);
    }

    // Estimates that turn out wrong still end at the real bottom, and measured heights are
    // kept after a row's widget is given back.
    void wrongEstimatesSettleAndHeightsAreCached() {
        makeList(300, 90, 30);
        QVERIFY(atBottom());
        const QRect last = lastRow()->geometry();
        QCOMPARE(last.height(), 90);
        QCOMPARE(m_list->viewport()->height() - (last.y() + last.height()), 29);

        bar()->triggerAction(QAbstractSlider::SliderToMinimum);
        settle();
        QVERIFY(m_list->rowWidget(299) == nullptr);
        QCOMPARE(m_list->rowHeight(299), 90);
        QVERIFY(m_list->rowWidget(0) != nullptr);
        QCOMPARE(m_list->rowWidget(0)->y(), MessageList::kTopPadding);
        // Rows passed on the way give their widgets back too.
        QTRY_VERIFY(m_list->builtRowCount() < 40);
        bar()->triggerAction(QAbstractSlider::SliderToMaximum);
        settle();
        QTRY_VERIFY(m_list->builtRowCount() < 40);
        QVERIFY(m_list->rowWidget(0) == nullptr);
    }

    // Scrolling up into rows whose estimate was wrong must not make the content jump.
    void rowsMeasuredAboveKeepTheViewStill() {
        makeList(300, 90, 30);
        wheel(120);
        QVERIFY(!m_list->stickToBottom());
        for (int step = 0; step < 20; ++step) {
            // The row at the top edge now, and where it is after one more wheel step.
            int probe = -1;
            m_list->forEachBuiltRow([&](int index, QWidget* row) {
                if (probe < 0 && row->isVisible() && row->y() >= 0) {
                    probe = index;
                }
            });
            QVERIFY(probe >= 0);
            const int before = m_list->rowWidget(probe)->y();
            wheel(120); // three lines of 40 px
            QVERIFY(m_list->rowWidget(probe) != nullptr);
            QCOMPARE(m_list->rowWidget(probe)->y() - before, 120);
        }
    }

    // While free, only growth above what the reader sees moves the position: a row wholly above
    // the viewport pushes the view along, the tall row being read from its start grows at its end
    // without moving its text.
    void growthWhileFreeKeepsWhatIsRead_data() {
        QTest::addColumn<int>("grown");
        QTest::addColumn<int>("by");
        QTest::addColumn<int>("shift"); // of the scroll position
        QTest::newRow("row above the viewport") << 9 << 100 << 100;
        QTest::newRow("row being read") << 10 << 300 << 0;
    }
    void growthWhileFreeKeepsWhatIsRead() {
        QFETCH(int, grown);
        QFETCH(int, by);
        QFETCH(int, shift);
        constexpr int kRead = 10;
        constexpr int kIntoRow = 40;
        makeList(20, 60, 60, {{kRead, 1500}}); // taller than the viewport
        m_list->setStickToBottom(false);
        bar()->setValue(m_list->rowTop(kRead) + kIntoRow);
        settle();
        QCOMPARE(m_list->rowWidget(kRead)->y(), -kIntoRow);
        const int value = bar()->value();

        auto* row = static_cast<FakeRow*>(m_list->rowWidget(grown));
        QVERIFY(row);
        row->grow(by);
        settle();
        QCOMPARE(m_list->rowWidget(kRead)->y(), -kIntoRow);
        QCOMPARE(bar()->value(), value + shift);
        QVERIFY(!m_list->stickToBottom());
    }

    void growingContentStaysAtTheEndWhileFollowing() {
        makeList(50, 60, 60);
        for (int i = 0; i < 30; ++i) {
            lastRow()->grow(17);
            settle();
            QVERIFY2(atBottom(), qPrintable(QString("delta %1").arg(i)));
        }
        QCOMPARE(lastRow()->height(), 60 + 30 * 17);
    }

    void dragThreshold_data() {
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<bool>("releases");
        QTest::newRow("2 px down") << QPoint(0, 2) << false;
        QTest::newRow("2 px diagonal") << QPoint(1, 1) << false;
        QTest::newRow("3 px up") << QPoint(0, -3) << true;
        QTest::newRow("3 px down") << QPoint(0, 3) << true;
        QTest::newRow("3 px sideways") << QPoint(3, 0) << true;
    }
    void dragThreshold() {
        QFETCH(QPoint, move);
        QFETCH(bool, releases);
        makeList(50, 60, 60);
        QWidget* target = lastRow(); // a row takes the press itself; the list still sees the drag
        const QPoint start(50, 10);
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(target, start + move);
        settle();
        QCOMPARE(m_list->stickToBottom(), !releases);
        QCOMPARE(m_list->jumpButton()->isShown(), releases);
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, start + move);
    }

    // While free, growth leaves the position alone; a user scroll back to the end resumes.
    void wheelReleasesAndReachingTheEndResumes() {
        makeList(50, 60, 60);
        wheel(120);
        QVERIFY(!m_list->stickToBottom());
        QVERIFY(m_list->jumpButton()->isShown());
        const int value = bar()->value();
        lastRow()->grow(200);
        settle();
        QCOMPARE(bar()->value(), value);
        QVERIFY(!atBottom());

        wheel(-120);
        QVERIFY(!m_list->stickToBottom()); // not yet at the end
        wheel(-2400);
        QVERIFY(m_list->stickToBottom());
        QVERIFY(!m_list->jumpButton()->isShown());
        lastRow()->grow(50);
        settle();
        QVERIFY(atBottom());
    }

    void keyboardAndScrollBarRelease_data() {
        QTest::addColumn<int>("action");
        QTest::newRow("page up key") << int(Qt::Key_PageUp);
        QTest::newRow("scroll bar drag") << -1;
    }
    void keyboardAndScrollBarRelease() {
        QFETCH(int, action);
        makeList(50, 60, 60);
        if (action == -1) {
            bar()->setSliderPosition(bar()->value() - 300); // what dragging the handle does
        } else {
            QTest::keyClick(m_list.get(), Qt::Key(action));
        }
        settle();
        QVERIFY(!m_list->stickToBottom());
    }

    void jumpToLatestResumesAndHides() {
        makeList(50, 60, 60);
        wheel(120);
        QVERIFY(!m_list->stickToBottom());
        lastRow()->grow(300);
        settle();
        QVERIFY(!atBottom());
        QTest::mouseClick(m_list->jumpButton(), Qt::LeftButton, Qt::NoModifier,
                          m_list->jumpButton()->rect().center());
        settle();
        QVERIFY(m_list->stickToBottom());
        QVERIFY(!m_list->jumpButton()->isShown());
        QVERIFY(!m_list->jumpButton()->isVisible());
        QVERIFY(atBottom());
    }

    // The button needs a row: an empty, free list shows none.
    void noButtonWithoutRows() {
        makeList(0, 60, 60);
        m_list->setStickToBottom(false);
        QVERIFY(!m_list->jumpButton()->isShown());
    }

    // Rows inserted or removed near the end keep following.
    void insertAndRemoveWhileFollowing() {
        makeList(20, 60, 60);
        m_heights << 120;
        m_list->insertRow(20);
        settle();
        QCOMPARE(m_list->rowCount(), 21);
        QVERIFY(atBottom());
        QCOMPARE(lastRow()->height(), 120);
        QPointer<QWidget> removed = lastRow();
        m_heights.removeLast();
        m_list->removeRow(20);
        settle();
        QVERIFY(atBottom());
        QVERIFY(removed.isNull() || !removed->isVisible());
        QCOMPARE(lastRow()->height(), 60);
    }

    // A new row fades in under a veil drawn over it, not through an opacity effect that
    // renders the row off screen on every repaint; the veil goes when the fade ends.
    void insertedRowFadesInUnderAVeil() {
        makeList(5, 60, 60);
        Motion::setScale(1);
        m_heights << 80;
        m_list->insertRow(5);
        settle();
        Motion::setScale(0);
        QWidget* row = lastRow();
        QVERIFY(!row->graphicsEffect());
        QPointer<BackdropVeil> veil = m_list->viewport()->findChild<BackdropVeil*>();
        QVERIFY(veil);
        QVERIFY(veil->isVisible());
        QCOMPARE(veil->geometry(), row->geometry());
        QTRY_VERIFY(veil.isNull());
        QVERIFY(!row->graphicsEffect());
        QCOMPARE(row->y(), m_list->rowTop(5) - bar()->value());
        QVERIFY(atBottom());
    }

    // A row's data changes reach its widget at most once a frame, counted from the end of the
    // last update: a row slower to update than a frame (a long answer streaming in) is not
    // updated again in the same turn of the event loop by the next change of the burst.
    void slowRowUpdatesOncePerTurn() {
        QStringListModel model(QStringList(5, QStringLiteral("row")));
        m_heights = QList<int>(5, 60);
        m_list = std::make_unique<MessageList>();
        m_list->resize(600, 500);
        m_list->setRowFactory([this](int index, QWidget* parent) { return new FakeRow(m_heights[index], parent); });
        // The frames are counted on a clock of the test's: a busy machine's clock could pass a
        // frame between two changes by itself.
        qint64 nowMs = 1000;
        m_list->setFrameClock([&nowMs] { return nowMs; });
        int updates = 0;
        m_list->setRowUpdater([&updates, &nowMs](int, QWidget*) {
            ++updates;
            // Longer than a frame.
            nowMs += 40;
            return true;
        });
        m_list->setModel(&model);
        m_list->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
        settle();
        QVERIFY(m_list->rowWidget(4));

        model.setData(model.index(4), QStringLiteral("a"));
        QCOMPARE(updates, 1);
        model.setData(model.index(4), QStringLiteral("ab"));
        QCOMPARE(updates, 1);
        QVERIFY(m_list->hasPendingChanges());
        QTRY_COMPARE(updates, 2);
        QVERIFY(!m_list->hasPendingChanges());
    }
};

QTEST_MAIN(TestMessageList)
#include "tst_messagelist.moc"
