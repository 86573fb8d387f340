#include "chat/FeedbackVoteStore.h"
#include "service/SettingsFile.h"
#include "conversation/ChatMessage.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace quelm;

// The vote map as the user settings hold it, and its persistence across instances.
class TestVotes : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    static QSettings settings() { return QSettings(QStringLiteral("quelm"), QStringLiteral("quelm")); }
    static QVariantMap stored() { return settings().value(FeedbackVoteStore::settingsKey).toMap(); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(SettingsFile::format(), QSettings::UserScope, m_dir.path());
    }

    void init() { settings().clear(); }

    void rawValues_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("vote");
        QTest::newRow("none") << "none" << true << int(FeedbackVote::None);
        QTest::newRow("up") << "up" << true << int(FeedbackVote::Up);
        QTest::newRow("down") << "down" << true << int(FeedbackVote::Down);
        QTest::newRow("other case") << "Up" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
    }
    void rawValues() {
        QFETCH(QString, raw);
        QFETCH(bool, known);
        QFETCH(int, vote);
        const auto parsed = feedbackVoteFromRaw(raw);
        QCOMPARE(parsed.has_value(), known);
        if (known) {
            QCOMPARE(int(*parsed), vote);
            QCOMPARE(feedbackVoteRawValue(*parsed), raw);
        }
    }

    void setReadClearAndPersist() {
        const QUuid a = QUuid::createUuid();
        const QUuid b = QUuid::createUuid();
        {
            FeedbackVoteStore store;
            QCOMPARE(store.vote(a), FeedbackVote::None);
            store.setVote(FeedbackVote::Up, a);
            store.setVote(FeedbackVote::Up, b);
            store.setVote(FeedbackVote::Down, b); // down replaces up
            QCOMPARE(store.vote(a), FeedbackVote::Up);
            QCOMPARE(store.vote(b), FeedbackVote::Down);
        }
        // Keys are the upper-case id text; values the raw votes.
        QVariantMap map = stored();
        QCOMPARE(map.value(uuidText(a)).toString(), QStringLiteral("up"));
        QCOMPARE(map.value(uuidText(b)).toString(), QStringLiteral("down"));
        QCOMPARE(uuidText(a), uuidText(a).toUpper());

        FeedbackVoteStore reloaded;
        QCOMPARE(reloaded.vote(b), FeedbackVote::Down);
        reloaded.setVote(FeedbackVote::None, b);
        QCOMPARE(reloaded.vote(b), FeedbackVote::None);
        QVERIFY(!stored().contains(uuidText(b)));
        QCOMPARE(stored().size(), 1);
    }

    // Stored values that are text but no vote read as none and stay; a value of another type
    // is dropped on its own instead of wiping the other votes.
    void badStoredEntries() {
        const QUuid good = QUuid::createUuid();
        const QUuid other = QUuid::createUuid();
        const QUuid number = QUuid::createUuid();
        QVariantMap map;
        map.insert(uuidText(good), QStringLiteral("up"));
        map.insert(uuidText(other), QStringLiteral("maybe"));
        map.insert(uuidText(number), 42);
        settings().setValue(FeedbackVoteStore::settingsKey, map);

        FeedbackVoteStore store;
        QCOMPARE(store.vote(good), FeedbackVote::Up);
        QCOMPARE(store.vote(other), FeedbackVote::None);
        QCOMPARE(store.vote(number), FeedbackVote::None);

        const QUuid fresh = QUuid::createUuid();
        store.setVote(FeedbackVote::Down, fresh);
        const QVariantMap after = stored();
        QCOMPARE(after.value(uuidText(good)).toString(), QStringLiteral("up"));
        QCOMPARE(after.value(uuidText(other)).toString(), QStringLiteral("maybe"));
        QCOMPARE(after.value(uuidText(fresh)).toString(), QStringLiteral("down"));
        QVERIFY(!after.contains(uuidText(number)));
    }

    void notAMapStartsEmpty() {
        settings().setValue(FeedbackVoteStore::settingsKey, QStringLiteral("garbage"));
        FeedbackVoteStore store;
        QCOMPARE(store.count(), 0);
        store.setVote(FeedbackVote::Up, QUuid::createUuid());
        QCOMPARE(stored().size(), 1);
    }

    // The cap keeps the 500 newest votes: the oldest go, never the one just written, and a
    // re-vote makes an entry new again.
    void capEvictsOldest() {
        FeedbackVoteStore store;
        QList<QUuid> ids;
        for (int i = 0; i < FeedbackVoteStore::kMaxEntries; ++i) {
            ids << QUuid::createUuid();
            store.setVote(FeedbackVote::Up, ids.last());
        }
        QCOMPARE(store.count(), 500);
        store.setVote(FeedbackVote::Down, ids.first()); // refreshed: now the newest

        const QUuid extra = QUuid::createUuid();
        store.setVote(FeedbackVote::Up, extra);
        QCOMPARE(store.count(), 500);
        QCOMPARE(stored().size(), 500);
        QCOMPARE(store.vote(extra), FeedbackVote::Up);
        QCOMPARE(store.vote(ids.first()), FeedbackVote::Down);
        QCOMPARE(store.vote(ids.at(1)), FeedbackVote::None); // the oldest untouched one

        // The age order survives a restart.
        FeedbackVoteStore reloaded;
        reloaded.setVote(FeedbackVote::Up, QUuid::createUuid());
        QCOMPARE(reloaded.vote(ids.at(2)), FeedbackVote::None);
        QCOMPARE(reloaded.vote(extra), FeedbackVote::Up);
    }

    // A dictionary grown elsewhere beyond the cap shrinks to 500 at the next change, keeping
    // the vote just written.
    void oversizedStoredMapShrinksInOneChange() {
        QVariantMap map;
        for (int i = 0; i < 620; ++i) {
            map.insert(uuidText(QUuid::createUuid()), QStringLiteral("up"));
        }
        settings().setValue(FeedbackVoteStore::settingsKey, map);
        FeedbackVoteStore store;
        QCOMPARE(store.count(), 620);
        // Ids sorting first would be evicted first if the store fell back to key order.
        const QUuid mine = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-000000000001"));
        store.setVote(FeedbackVote::Down, mine);
        QCOMPARE(store.count(), 500);
        QCOMPARE(stored().size(), 500);
        QCOMPARE(store.vote(mine), FeedbackVote::Down);
    }
};

QTEST_GUILESS_MAIN(TestVotes)
#include "tst_votes.moc"
