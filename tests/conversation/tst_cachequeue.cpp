#include "conversation/CacheQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTest>

#include <atomic>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace quelm;

namespace {

// A transcript whose one message says `text`; long ones make a save take a while.
QList<ChatMessage> transcriptSaying(const QString& text, int copies = 1) {
    QList<ChatMessage> messages;
    for (int i = 0; i < copies; ++i) {
        messages.append(ChatMessage::make(ChatMessage::Role::User, {MessagePart::makeText(text)}));
    }
    return messages;
}

// What the file holds now: the conversation id of the cached transcript, or "-" for no file.
QString cachedID() {
    QFile file(ConversationCache::filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("-");
    }
    const auto snapshot = ConversationCache::decode(file.readAll());
    return snapshot && snapshot->conversationID ? *snapshot->conversationID : QStringLiteral("?");
}

int fileMode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Holds the queue's first job until released, so that everything after it queues up behind
// a save that has not finished.
struct HeldQueue {
    QSemaphore release;
    std::atomic<bool> first = true;
    CacheQueue queue{[this] {
        if (first.exchange(false)) {
            release.acquire();
        }
    }};
    ~HeldQueue() { release.release(); }
};

} // namespace

class TestCacheQueue : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    }

    void cleanup() { ConversationCache::clear(); }

    // Each step is "save <id>" or "clear"; the first one is still running when the others
    // are asked for. The file ends as the last step left it.
    void lastWriteWins_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("file"); // the cached conversation id, "-" for none

        QTest::newRow("a slow save, then a newer one") << QStringList{"save old", "save new"} << "new";
        QTest::newRow("a save, then a clear") << QStringList{"save old", "clear"} << "-";
        QTest::newRow("a save, a clear, a save") << QStringList{"save old", "clear", "save new"} << "new";
        QTest::newRow("a clear, then a save") << QStringList{"clear", "save new"} << "new";
    }
    void lastWriteWins() {
        QFETCH(QStringList, steps);
        QFETCH(QString, file);
        // Something to clear, so that a clear that did not happen shows.
        ConversationCache::save(QStringLiteral("earlier"), transcriptSaying("x"));

        HeldQueue held;
        for (const QString& step : std::as_const(steps)) {
            if (step == QLatin1String("clear")) {
                held.queue.clear();
            } else {
                // The older save is the longer one, so it would finish last if it could.
                const int copies = step == QLatin1String("save old") ? 200 : 1;
                held.queue.save(step.mid(5), transcriptSaying(QString(5000, QLatin1Char('a')), copies),
                                std::nullopt);
            }
        }
        const QFuture<void> idle = held.queue.whenIdle();
        held.release.release();
        QTRY_VERIFY(idle.isFinished());
        QCOMPARE(cachedID(), file);
    }

    // A load asked for after a save reads what that save wrote.
    void loadAfterSave() {
        ConversationCache::save(QStringLiteral("earlier"), transcriptSaying("x"));
        HeldQueue held;
        held.queue.save(QStringLiteral("c1"), transcriptSaying("hello"), QStringLiteral("usr_1"));
        const auto loaded = held.queue.load();
        held.release.release();
        QTRY_VERIFY(loaded.isFinished());
        const auto snapshot = loaded.result();
        QVERIFY(snapshot);
        QCOMPARE(snapshot->conversationID, std::optional<QString>("c1"));
        QCOMPARE(snapshot->ownerUserID, std::optional<QString>("usr_1"));
        QCOMPARE(snapshot->messages.size(), 1);
        QCOMPARE(snapshot->messages.first().text(), QStringLiteral("hello"));
        QCOMPARE(fileMode(ConversationCache::filePath()), 0600);
    }

    // Writes run below the program's priority, so that encoding a long transcript does not take
    // the processor from the window that shows it; a load, which a start waits for, does not.
    // Each job in order, with the nice value of the thread that ran it.
    void writesRunBelowThePrograms() {
        QStringList ran;
        QMutex mutex;
        const int own = ::getpriority(PRIO_PROCESS, 0);
        {
            CacheQueue queue([&] {
                const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
                QMutexLocker lock(&mutex);
                ran << QString::number(nice - own);
            });
            queue.save(QStringLiteral("c1"), transcriptSaying("hello"), QStringLiteral("usr_1"));
            const auto loaded = queue.load();
            QTRY_VERIFY(loaded.isFinished());
            QVERIFY(loaded.result());
            queue.clear();
            queue.save(QStringLiteral("c2"), transcriptSaying("again"), std::nullopt);
        }
        const QString lowered = QString::number(std::min(19, own + CacheQueue::kBackgroundNice) - own);
        QCOMPARE(ran, (QStringList{lowered, QStringLiteral("0"), lowered, lowered}));
        QCOMPARE(cachedID(), QStringLiteral("c2"));
    }

    // A window that closes right after an answer still leaves that answer on disk.
    void queuedSaveLandsBeforeTheQueueGoes() {
        {
            CacheQueue queue;
            queue.save(QStringLiteral("last"), transcriptSaying(QString(5000, QLatin1Char('a')), 200),
                       std::nullopt);
        }
        QCOMPARE(cachedID(), QStringLiteral("last"));
    }
};

QTEST_GUILESS_MAIN(TestCacheQueue)
#include "tst_cachequeue.moc"
