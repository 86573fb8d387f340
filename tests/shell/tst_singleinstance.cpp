/*
 * Tests the single-instance guard through its public signals, checking three things. First, how
 * command-line arguments become links. Second, how a start either becomes the primary instance
 * (becamePrimary) or hands its links to the running one (forwarded, answered by linksReceived
 * there). Third, how it copes with a leftover socket file, simultaneous starts, a lock held by
 * another process, half-sent messages and links of other schemes. Each case uses a socket name
 * inside its own temporary directory, so cases never meet each other's instance.
 */
#include "shell/SingleInstance.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace quelm;

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    // Rows: index 0 is the program name and is skipped even when it looks like a link; the scheme
    // is matched without regard to case; other schemes and flags are dropped.
    void linksFromArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("none") << QStringList{"quelm"} << QStringList{};
        QTest::newRow("one link") << QStringList{"quelm", "quelm://new?text=hello"}
                                  << QStringList{"quelm://new?text=hello"};
        QTest::newRow("scheme case") << QStringList{"quelm", "QUELM://chat/abc"}
                                     << QStringList{"quelm://chat/abc"};
        QTest::newRow("program name is no link") << QStringList{"quelm://new"} << QStringList{};
        QTest::newRow("other schemes and words dropped")
            << QStringList{"quelm", "https://example.com", "--flag", "file:///etc/passwd", "quelm://chat/x"}
            << QStringList{"quelm://chat/x"};
    }
    // The comparison goes through QUrl::toString, so each expected link must be written the way
    // QUrl prints it, with the scheme in lower case.
    void linksFromArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, links);
        QStringList got;
        for (const QUrl& url : SingleInstance::linksFromArguments(arguments)) {
            got << url.toString();
        }
        QCOMPARE(got, links);
    }

    // The second start delivers its links to the first, which reports them, and is told to end.
    void secondStartForwardsLinks_data() {
        QTest::addColumn<QStringList>("links");
        QTest::newRow("no links") << QStringList{};
        QTest::newRow("two links") << QStringList{"quelm://new?text=hello%20world", "quelm://chat/c-1"};
        // 300 * 1024 = 307200 characters in one link, far more than a single socket read usually
        // carries, so the receiver must gather the message over several reads.
        QTest::newRow("a link of 300 KB")
            << QStringList{"quelm://new?text=" + QString(300 * 1024, QLatin1Char('x')), "quelm://chat/c-2"};
    }
    void secondStartForwardsLinks() {
        QFETCH(QStringList, links);
        QTemporaryDir dir;
        const QString name = dir.filePath("instance");

        SingleInstance first(name);
        QSignalSpy primary(&first, &SingleInstance::becamePrimary);
        QSignalSpy received(&first, &SingleInstance::linksReceived);
        // With no links and nobody else on the name, this start must end as primary; the signal is
        // awaited with QTRY because it may arrive from the event loop.
        first.start({});
        QTRY_COMPARE(primary.count(), 1);
        QVERIFY(first.isPrimary());

        QList<QUrl> urls;
        for (const QString& link : links) {
            urls << QUrl(link);
        }
        SingleInstance second(name);
        QSignalSpy forwarded(&second, &SingleInstance::forwarded);
        QSignalSpy secondPrimary(&second, &SingleInstance::becamePrimary);
        // The "no links" row still expects one linksReceived carrying an empty list, so a start
        // with nothing to hand over still reaches the first instance.
        second.start(urls);
        QTRY_COMPARE(forwarded.count(), 1);
        QTRY_COMPARE(received.count(), 1);
        // The first argument of linksReceived is the forwarded list, expected in the order it was
        // passed to start.
        QCOMPARE(received.at(0).at(0).value<QList<QUrl>>(), urls);
        QCOMPARE(secondPrimary.count(), 0);
        QVERIFY(!second.isPrimary());
    }

    // A socket file left behind by an instance that ended badly does not block the next start.
    void staleSocketIsReplaced() {
        QTemporaryDir dir;
        const QString name = dir.filePath("instance");
        {
            // An empty regular file at the socket path stands for the file a crashed instance
            // leaves.
            QFile stale(name);
            QVERIFY(stale.open(QIODevice::WriteOnly));
        }
        SingleInstance instance(name);
        QSignalSpy primary(&instance, &SingleInstance::becamePrimary);
        instance.start({});
        QTRY_COMPARE(primary.count(), 1);
        QVERIFY(instance.isPrimary());
    }

    // Starts in the same moment: exactly one becomes the instance, and every other start's
    // links reach it.
    void startsTogetherLeaveOne() {
        // Twenty rounds give the race between the three starts more chances to go wrong.
        for (int round = 0; round < 20; ++round) {
            QTemporaryDir dir;
            const QString name = dir.filePath("instance");
            std::vector<std::unique_ptr<SingleInstance>> starts;
            std::vector<std::unique_ptr<QSignalSpy>> primary, forwarded, received;
            for (int i = 0; i < 3; ++i) {
                starts.push_back(std::make_unique<SingleInstance>(name));
                primary.push_back(std::make_unique<QSignalSpy>(starts.back().get(), &SingleInstance::becamePrimary));
                forwarded.push_back(std::make_unique<QSignalSpy>(starts.back().get(), &SingleInstance::forwarded));
                received.push_back(
                    std::make_unique<QSignalSpy>(starts.back().get(), &SingleInstance::linksReceived));
            }
            for (int i = 0; i < 3; ++i) {
                starts[i]->start({QUrl(QStringLiteral("quelm://chat/c-%1").arg(i))});
            }
            // Every start ends in exactly one of becamePrimary or forwarded, so the sum reaches 3
            // once all three have settled.
            const auto ended = [&] {
                int count = 0;
                for (int i = 0; i < 3; ++i) {
                    count += primary[i]->count() + forwarded[i]->count();
                }
                return count;
            };
            QTRY_COMPARE(ended(), 3);
            QCOMPARE(primary[0]->count() + primary[1]->count() + primary[2]->count(), 1);
            // The check above leaves exactly one primary, so if neither 0 nor 1 won, 2 did.
            const int winner = primary[0]->count() ? 0 : primary[1]->count() ? 1 : 2;
            // One linksReceived per losing start: two losers, two signals.
            QTRY_COMPARE(received[winner]->count(), 2);
            QList<QUrl> links;
            for (const QList<QVariant>& signal : std::as_const(*received[winner])) {
                links += signal.at(0).value<QList<QUrl>>();
            }
            for (int i = 0; i < 3; ++i) {
                // The winner's own link never arrives as received. For example, with winner 1 the
                // collected links hold c-0 and c-2 but not c-1.
                QCOMPARE(links.contains(QUrl(QStringLiteral("quelm://chat/c-%1").arg(i))), i != winner);
            }
        }
    }

    // A start that finds the instance lock taken never takes the socket for itself, also while
    // nobody listens there yet: it waits for the lock's holder and hands its links over.
    void waitsForTheLockHolder() {
        QTemporaryDir dir;
        const QString name = dir.filePath("instance");
        SingleInstance probe(name);
        // Takes the same lock file SingleInstance uses (its lockPath) from outside; LOCK_NB makes
        // flock fail at once instead of blocking if the lock is already held.
        const int lock = ::open(QFile::encodeName(probe.lockPath()).constData(), O_RDWR | O_CREAT, 0600);
        QVERIFY(lock >= 0);
        QVERIFY(::flock(lock, LOCK_EX | LOCK_NB) == 0);

        SingleInstance second(name);
        QSignalSpy secondPrimary(&second, &SingleInstance::becamePrimary);
        QSignalSpy forwarded(&second, &SingleInstance::forwarded);
        // Started while the lock is held and no server listens yet; it must neither take the name
        // nor give up.
        second.start({QUrl("quelm://chat/c-1")});
        // The lock's holder comes to listen a little later.
        QLocalServer holder;
        // The test now plays the lock's holder by listening on the socket name itself.
        QVERIFY2(holder.listen(name), qPrintable(holder.errorString()));
        QTRY_VERIFY(holder.hasPendingConnections());
        QLocalSocket* client = holder.nextPendingConnection();
        QTRY_VERIFY(client->bytesAvailable() > 0 && client->peek(64).endsWith("\n\n"));
        QCOMPARE(client->readAll(), QByteArray("quelm://chat/c-1\n\n"));
        // The waiting start reports forwarded only after this reply.
        client->write("ok\n");
        QTRY_COMPARE(forwarded.count(), 1);
        QCOMPARE(secondPrimary.count(), 0);
        ::close(lock);
    }

    // A client that never finishes its message is let go after a short while.
    void unfinishedClientIsDropped() {
        QTemporaryDir dir;
        const QString name = dir.filePath("instance");
        SingleInstance first(name);
        QSignalSpy received(&first, &SingleInstance::linksReceived);
        first.start({});
        // Checked without waiting: with nobody else on the name, start has already made this
        // instance primary when it returns.
        QVERIFY(first.isPrimary());
        QLocalSocket client;
        client.connectToServer(name);
        QVERIFY(client.waitForConnected(5000));
        // One link line without the closing empty line, so the message never completes.
        client.write("quelm://new\n");
        QVERIFY(client.waitForBytesWritten(5000));
        // Up to 15 seconds for the first instance to drop the connection; the half message must
        // yield no linksReceived.
        QTRY_VERIFY_WITH_TIMEOUT(client.state() == QLocalSocket::UnconnectedState, 15000);
        QCOMPARE(received.count(), 0);
    }

    // Only links of our scheme get through, whatever a client sends.
    void foreignLinksAreDropped() {
        QTemporaryDir dir;
        const QString name = dir.filePath("instance");
        SingleInstance first(name);
        QSignalSpy primary(&first, &SingleInstance::becamePrimary);
        QSignalSpy received(&first, &SingleInstance::linksReceived);
        first.start({});
        QTRY_COMPARE(primary.count(), 1);

        SingleInstance second(name);
        QSignalSpy forwarded(&second, &SingleInstance::forwarded);
        // The https link is missing from what the first instance reports, whichever side filters
        // it out.
        second.start({QUrl("https://example.com/x"), QUrl("quelm://new")});
        QTRY_COMPARE(forwarded.count(), 1);
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).value<QList<QUrl>>(), QList<QUrl>{QUrl("quelm://new")});
    }
};

// No widgets are involved, so a QCoreApplication-based main is enough.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
