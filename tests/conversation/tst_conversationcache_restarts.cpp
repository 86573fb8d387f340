// A transcript read from the cache file and written back must read as the same transcript and
// give the same file again: a conversation survives any number of restarts unchanged.
#include "conversation/ConversationCache.h"

#include <QFile>
#include <QTest>

using namespace quelm;

class TestConversationCacheRestarts : public QObject {
    Q_OBJECT
private slots:
    void writtenBackReadsTheSame_data() {
        QTest::addColumn<QByteArray>("file");
        QFile golden(QStringLiteral(QUELM_FIXTURES_DIR "/last-conversation.json"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        QTest::newRow("a saved conversation") << golden.readAll();
        QTest::newRow("tool call without id or name")
            << QByteArray(R"({"messages":[{"role":"assistant","parts":[{"kind":"tool"}]}]})");
        // Written files leave empty ids and names out, so these must not come back different.
        QTest::newRow("tool call with empty id and name") << QByteArray(
            R"({"messages":[{"role":"assistant","parts":[{"kind":"tool","toolCallID":"","toolName":""}]}]})");
        QTest::newRow("empty error, empty conversation id") << QByteArray(
            R"({"conversationID":"","messages":[{"role":"user","parts":[{"kind":"tool","toolError":""},{"kind":"text"}]}]})");
    }
    void writtenBackReadsTheSame() {
        QFETCH(QByteArray, file);
        const auto first = ConversationCache::decode(file);
        QVERIFY(first);
        const QByteArray written =
            ConversationCache::encode(first->conversationID, first->messages, first->ownerUserID);
        const auto second = ConversationCache::decode(written);
        QVERIFY(second);
        QCOMPARE(ConversationCache::encode(second->conversationID, second->messages, second->ownerUserID),
                 written);
        QCOMPARE(second->messages.size(), first->messages.size());
        for (qsizetype m = 0; m < first->messages.size(); ++m) {
            const QList<MessagePart>& a = first->messages[m].parts;
            const QList<MessagePart>& b = second->messages[m].parts;
            QCOMPARE(b.size(), a.size());
            for (qsizetype p = 0; p < a.size(); ++p) {
                QCOMPARE(b[p].text, a[p].text);
                QCOMPARE(b[p].tool.callID, a[p].tool.callID);
                QCOMPARE(b[p].tool.name, a[p].tool.name);
                QCOMPARE(b[p].tool.errorText, a[p].tool.errorText);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestConversationCacheRestarts)
#include "tst_conversationcache_restarts.moc"
