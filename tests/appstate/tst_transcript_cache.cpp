/*
 * Checks that a transcript restored from the cache file only replaces what is shown when nothing
 * has changed since start-up. Each row saves a one-message cache for usr_1, then builds a
 * Transcript on a CacheQueue whose hook blocks the first time it runs, so the load queued by
 * restoreCache() is held back. While it waits, the row opens a conversation, starts a new chat,
 * sends, or signs a user in. Releasing the semaphore lets the load finish, and waiting for the
 * queue to go idle makes its result visible. The test then compares the messages and whether the
 * cache file is still on disk.
 */
#include "appstate/Transcript.h"
#include "conversation/CacheQueue.h"
#include "devservice/DevService.h"
#include "service/APIClient.h"
#include "service/auth/AuthClient.h"
#include "support/MemoryTokenStore.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <atomic>

using namespace quelm;
using quelm::test::runTask;

namespace {

// Collects each message's text in order, so a whole transcript can be compared in one QCOMPARE.
QStringList texts(const Transcript& transcript) {
    QStringList lines;
    for (const ChatMessage& m : transcript.messages()) {
        lines.append(m.text());
    }
    return lines;
}

} // namespace

// The copy on disk arrives from the worker some time after start-up; whatever the user did
// meanwhile wins over it.
class TestTranscriptCache : public QObject {
    Q_OBJECT
    dev::DevService m_service;
    AuthClient* m_auth = nullptr;
    APIClient* m_api = nullptr;
    QString m_conversationID;

private slots:
    // The app data folder is wiped so no earlier cache file exists. The base URL is set in the
    // environment before the clients are built, and the issued token lets open() fetch the
    // service's first stored conversation.
    void initTestCase() {
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        QVERIFY(m_service.start() > 0);
        qputenv("QUELM_API_BASE_URL", QByteArray::fromStdString(m_service.baseUrl()));
        m_auth = new AuthClient(std::make_shared<test::MemoryTokenStore>(), this);
        m_api = new APIClient(m_auth, this);
        m_api->setAccessToken(QString::fromStdString(m_service.issueTokens().first));
        m_conversationID = m_service.withState([](dev::DevState& s) { return s.conversations.front().id; });
    }

    // Removes the cache file, so each row starts from only the save it makes itself.
    void cleanup() { ConversationCache::clear(); }

    // "usr_1" and "usr_2" are handed to adoptUser(). For example, a new chat or a different user
    // both hide the cached copy and leave no file, while the same user still sees it.
    void lateLoad_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("fileKept");

        QTest::newRow("nothing") << "" << true << true;
        QTest::newRow("opened a conversation") << "open" << false << true;
        QTest::newRow("started a new chat") << "new chat" << false << false;
        QTest::newRow("sent a message") << "send" << false << true;
        QTest::newRow("the same user signed in") << "usr_1" << true << true;
        QTest::newRow("another user signed in") << "usr_2" << false << false;
    }
    void lateLoad() {
        QFETCH(QString, meanwhile);
        QFETCH(bool, shown);
        QFETCH(bool, fileKept);
        ConversationCache::save(
            QStringLiteral("cached"),
            {ChatMessage::make(ChatMessage::Role::User, {MessagePart::makeText("cached")})},
            QStringLiteral("usr_1"));

        QSemaphore release;
        // The hook runs on the queue's worker thread; exchange() lets only its first call block.
        std::atomic<bool> first = true;
        auto queue = std::make_shared<CacheQueue>([&] {
            if (first.exchange(false)) {
                release.acquire();
            }
        });
        // Releases once more on every exit, so a check that returns early cannot leave the worker
        // blocked on the semaphore.
        auto releaseAtExit = qScopeGuard([&] { release.release(); });
        // Stays empty (no one signed in) unless the "open" row sets it before opening.
        std::optional<QString> signedIn;
        Transcript transcript(
            m_api, [&] { return signedIn; }, queue);

        transcript.restoreCache(); // held until released below
        if (meanwhile == QLatin1String("open")) {
            signedIn = QStringLiteral("usr_1");
            runTask(transcript.open(m_conversationID));
            QCOMPARE(transcript.conversationID(), std::optional<QString>(m_conversationID));
        } else if (meanwhile == QLatin1String("new chat")) {
            transcript.clear();
        } else if (meanwhile == QLatin1String("send")) {
            transcript.beginGeneration();
            transcript.appendMessage(
                ChatMessage::make(ChatMessage::Role::User, {MessagePart::makeText("typed")}));
        } else if (!meanwhile.isEmpty()) {
            transcript.adoptUser(meanwhile);
        }
        // When the cached copy loses, the transcript must still show exactly this.
        const QStringList before = texts(transcript);

        // Results come back in the order the jobs were queued, so once this one is in, the
        // load's has been handled.
        QFutureWatcher<void> idle;
        QSignalSpy idleSpy(&idle, &QFutureWatcherBase::finished);
        idle.setFuture(queue->whenIdle());
        // Released only after the action, so the load's result is handled after it.
        release.release();
        QVERIFY(idleSpy.wait());

        QCOMPARE(texts(transcript), shown ? QStringList{"cached"} : before);
        if (shown) {
            QCOMPARE(transcript.conversationID(), std::optional<QString>("cached"));
        }
        // Asked again after the load has been handled, so any write or removal queued while
        // handling it is finished before the file is checked.
        const QFuture<void> written = queue->whenIdle();
        QTRY_VERIFY(written.isFinished());
        QCOMPARE(QFile::exists(ConversationCache::filePath()), fileKept);
    }
};

QTEST_MAIN(TestTranscriptCache)
#include "tst_transcript_cache.moc"
