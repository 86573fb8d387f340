#include "service/ArrivingBody.h"

#include "support/TestSupport.h"

#include <QIODevice>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace quelm;

namespace {

// A reply's buffer as the GUI thread finds it after a busy spell: everything that arrived
// meanwhile at once.
class Backlog : public QIODevice {
public:
    Backlog() { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_read + QIODevice::bytesAvailable(); }
    qint64 remaining() const { return m_bytes.size() - m_read; }

    void arrive(const QByteArray& bytes, bool notify) {
        m_bytes += bytes;
        if (notify) {
            emit readyRead();
        }
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = std::min(maxSize, remaining());
        std::memcpy(data, m_bytes.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};

QByteArray bodyOf(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = char('a' + (i * 7 + i / 4099) % 26);
    }
    return bytes;
}

// Counts the turns of the event loop while it runs.
class TurnCounter {
public:
    TurnCounter() {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_turns; });
        m_timer.start();
    }
    int turns() const { return m_turns; }

private:
    QTimer m_timer;
    int m_turns = 0;
};

constexpr qint64 kPiece = ArrivingBody::kPieceBytes;

} // namespace

class TestArrivingBody : public QObject {
    Q_OBJECT
private slots:
    void aBacklogIsReadAPiecePerTurn_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("a small answer") << qsizetype(10'000);
        QTest::newRow("one piece") << qsizetype(kPiece);
        QTest::newRow("a long list's backlog") << qsizetype(9 * kPiece + 123);
    }
    void aBacklogIsReadAPiecePerTurn() {
        QFETCH(qsizetype, size);
        const QByteArray sent = bodyOf(size);
        Backlog device;
        const auto body = ArrivingBody::follow(&device);
        device.arrive(sent, true);
        // The notification itself takes one piece; the rest waits for later turns.
        QCOMPARE(device.remaining(), std::max<qint64>(0, size - kPiece));
        TurnCounter counter;
        QTRY_COMPARE(device.remaining(), 0);
        QVERIFY2(counter.turns() >= (size - 1) / kPiece,
                 qPrintable(QStringLiteral("%1 turns for %2 bytes").arg(counter.turns()).arg(size)));
        QCOMPARE(body->size(), size);
        QCOMPARE(test::runTask(body->takeRest(&device)), sent);
    }

    void whatIsLeftAtTheEndIsReadAcrossTurns() {
        // Bytes still arriving, then the end with a backlog that was never announced.
        const QByteArray first = bodyOf(3000);
        const QByteArray rest = bodyOf(6 * kPiece);
        Backlog device;
        const auto body = ArrivingBody::follow(&device);
        device.arrive(first, true);
        device.arrive(rest, false);
        TurnCounter counter;
        auto taking = body->takeRest(&device);
        QVERIFY(device.remaining() >= rest.size() - kPiece);
        QCOMPARE(test::runTask(std::move(taking)), first + rest);
        QVERIFY2(counter.turns() >= 5, qPrintable(QString::number(counter.turns())));
    }

    void aClosedOrDeletedDeviceEndsTheBody() {
        const QByteArray sent = bodyOf(3 * kPiece);
        // An aborted reply is closed with its backlog unread.
        Backlog closed;
        const auto fromClosed = ArrivingBody::follow(&closed);
        closed.arrive(sent, true);
        closed.close();
        QCOMPARE(test::runTask(fromClosed->takeRest(&closed)), sent.left(kPiece));

        // A reply deleted while the next piece is due takes the continuation with it.
        auto* deleted = new Backlog;
        std::weak_ptr<ArrivingBody> left = ArrivingBody::follow(deleted);
        deleted->arrive(sent, true);
        QVERIFY(!left.expired());
        delete deleted;
        QVERIFY(left.expired());
        test::runQueuedCalls();
    }
};

QTEST_GUILESS_MAIN(TestArrivingBody)
#include "tst_arrivingbody.moc"
