// The transcript as a list model: each write announces exactly the rows it touched, with the
// model's own signals, and keeps to the item model contract (checked by QAbstractItemModelTester).

#include "appstate/Transcript.h"
#include "conversation/CacheQueue.h"
#include "conversation/ConversationCache.h"
#include "support/ItemModelChecks.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>

using namespace quelm;

namespace {

// Builds a message of the given role with a single text part.
ChatMessage message(ChatMessage::Role role, const QString& text) {
    return ChatMessage::make(role, {MessagePart::makeText(text)});
}

// Reads rows through index() and data(), which default to the display role, so the test sees what
// a view would see rather than messages().
QStringList texts(const Transcript& transcript) {
    QStringList lines;
    for (int row = 0; row < transcript.rowCount(); ++row) {
        lines.append(transcript.index(row).data().toString());
    }
    return lines;
}

} // namespace

// Every row starts from four messages: Q1, A1, Q2, A2 at rows 0 to 3.
class TestTranscriptModel : public QObject {
    Q_OBJECT

    std::unique_ptr<Transcript> m_transcript;
    // What the model announced, one entry per signal: "inserted 4-4", "changed 1-1",
    // "removed 2-3", "reset".
    QStringList m_announced;

    // Formats one announcement. For example, appending a fifth message reports first = last = 4
    // and records "inserted 4-4".
    void record(const char* what, int first, int last) {
        m_announced.append(QStringLiteral("%1 %2-%3").arg(QLatin1String(what)).arg(first).arg(last));
    }

private slots:
    void initTestCase() {
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    }

    // The model checker is attached before the four appends, so they are checked too. The
    // recorders are connected only after m_announced is cleared, so only the row's own write is
    // listed.
    void init() {
        m_transcript = std::make_unique<Transcript>(
            nullptr, [] { return std::optional<QString>(); }, std::make_shared<CacheQueue>());
        test::checkItemModel(m_transcript.get());
        m_transcript->appendMessage(message(ChatMessage::Role::User, QStringLiteral("Q1")));
        m_transcript->appendMessage(message(ChatMessage::Role::Assistant, QStringLiteral("A1")));
        m_transcript->appendMessage(message(ChatMessage::Role::User, QStringLiteral("Q2")));
        m_transcript->appendMessage(message(ChatMessage::Role::Assistant, QStringLiteral("A2")));
        m_announced.clear();
        Transcript* t = m_transcript.get();
        connect(t, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { record("inserted", first, last); });
        connect(t, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& first, const QModelIndex& last) {
            record("changed", first.row(), last.row());
        });
        connect(t, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int first, int last) { record("removed", first, last); });
        connect(t, &QAbstractItemModel::modelReset, this, [this] { m_announced.append(QStringLiteral("reset")); });
    }

    // The transcript is destroyed first, then the cache file is cleared, so no row sees another's
    // file.
    void cleanup() {
        m_transcript.reset();
        ConversationCache::clear();
    }

    // Examples: removeMessagesAfter(1) drops rows 2-3 in one signal. After row 3 there is nothing
    // to remove, so nothing is announced. An unknown tool call id returns false and announces
    // nothing.
    void writesAnnounceTheirRows_data() {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QStringList>("announced");
        QTest::addColumn<QStringList>("after");

        QTest::newRow("append") << "append" << QStringList{"inserted 4-4"}
                                << QStringList{"Q1", "A1", "Q2", "A2", "Q3"};
        QTest::newRow("write") << "write" << QStringList{"changed 1-1"} << QStringList{"Q1", "B1", "Q2", "A2"};
        QTest::newRow("streamed text") << "text" << QStringList{"changed 3-3"}
                                       << QStringList{"Q1", "A1", "Q2", "A2 more"};
        // Checked by its parts instead: the answer has two now.
        QTest::newRow("new part") << "part" << QStringList{"changed 3-3"} << QStringList{};
        QTest::newRow("unknown tool call") << "tool" << QStringList{} << QStringList{"Q1", "A1", "Q2", "A2"};
        QTest::newRow("remove one") << "remove" << QStringList{"removed 1-1"} << QStringList{"Q1", "Q2", "A2"};
        QTest::newRow("remove after") << "after" << QStringList{"removed 2-3"} << QStringList{"Q1", "A1"};
        QTest::newRow("remove after the last") << "after last" << QStringList{} << QStringList{"Q1", "A1", "Q2", "A2"};
        QTest::newRow("clear") << "clear" << QStringList{"reset"} << QStringList{};
        // Another version of Q2: its row changes, the old tail goes and the new one comes, each
        // as one change however long it is.
        QTest::newRow("select a version with a longer tail")
            << "branch long" << QStringList{"changed 2-2", "removed 3-3", "inserted 3-5"}
            << QStringList{"Q2'", "C2", "Q3", "C3"};
        // With an empty tail, row 2 changes and row 3 goes, and nothing is inserted.
        QTest::newRow("select a version with no tail")
            << "branch empty" << QStringList{"changed 2-2", "removed 3-3"} << QStringList{"Q2'"};
        // Branch 0 holds the text and tail already on screen, so selecting it changes nothing and
        // announces nothing.
        QTest::newRow("select the shown version")
            << "branch same" << QStringList{} << QStringList{"Q1", "A1", "Q2", "A2"};
    }
    void writesAnnounceTheirRows() {
        QFETCH(QString, write);
        QFETCH(QStringList, announced);
        QFETCH(QStringList, after);
        Transcript& t = *m_transcript;
        if (write == "append") {
            t.appendMessage(message(ChatMessage::Role::User, QStringLiteral("Q3")));
        } else if (write == "write") {
            t.writeMessage(1, message(ChatMessage::Role::Assistant, QStringLiteral("B1")));
        } else if (write == "text") {
            t.appendText(3, QStringLiteral(" more"));
        } else if (write == "part") {
            t.appendPart(3, MessagePart::makeText(QStringLiteral("next")));
        } else if (write == "tool") {
            QVERIFY(!t.updateToolCall(3, QStringLiteral("nope"), ToolUpdate::Output, QStringLiteral("x")));
        } else if (write == "remove") {
            t.removeMessage(1);
        } else if (write == "after") {
            t.removeMessagesAfter(1);
        } else if (write == "after last") {
            t.removeMessagesAfter(3);
        } else if (write == "clear") {
            t.clear();
        } else if (write.startsWith("branch")) {
            QList<ChatMessage> tail;
            if (write == "branch long") {
                tail = {message(ChatMessage::Role::Assistant, QStringLiteral("C2")),
                        message(ChatMessage::Role::User, QStringLiteral("Q3")),
                        message(ChatMessage::Role::Assistant, QStringLiteral("C3"))};
            }
            // A copy of Q2 gets two branches. Branch 0 keeps its current parts and the current
            // tail (A2); branch 1 is Q2' with the chosen tail. Writing it back announces a change,
            // which is then cleared, so only selectBranch() is compared.
            ChatMessage q2 = t.messages().at(2);
            q2.branches = std::vector<ChatBranch>{
                ChatBranch::make(q2.parts, t.messages().mid(3)),
                ChatBranch::make({MessagePart::makeText(QStringLiteral("Q2'"))}, tail)};
            t.writeMessage(2, q2);
            m_announced.clear();
            t.selectBranch(q2.id, write == "branch same" ? 0 : 1);
            if (write != "branch same") {
                // The expected rows start at Q2, so the untouched rows 0 and 1 go in front.
                after = QStringList{"Q1", "A1"} + after;
            }
        }
        QCOMPARE(m_announced, announced);
        if (write == "part") {
            QCOMPARE(t.messages().at(3).parts.size(), 2);
        } else {
            QCOMPARE(texts(t), after);
        }
    }

    // A row gives the message itself, its id and its author besides its text.
    void rowsGiveTheirMessage() {
        // Row 1 of the init fixture, A1, is an assistant message.
        const ChatMessage& answer = m_transcript->messages().at(1);
        const QModelIndex row = m_transcript->index(1);
        QCOMPARE(row.data(Transcript::IdRole).toUuid(), answer.id);
        QCOMPARE(row.data(Transcript::AuthorRole).toInt(), int(ChatMessage::Role::Assistant));
        QCOMPARE(row.data(Transcript::MessageRole).value<ChatMessage>().id, answer.id);
        QCOMPARE(row.data(Qt::DisplayRole).toString(), QStringLiteral("A1"));
        // With four rows, row 4 is one past the end, so its index is invalid.
        QVERIFY(!m_transcript->index(4).isValid());
        const QHash<int, QByteArray> names = m_transcript->roleNames();
        QCOMPARE(names.value(Transcript::IdRole), QByteArray("id"));
        QCOMPARE(names.value(Transcript::MessageRole), QByteArray("message"));
    }
};

QTEST_MAIN(TestTranscriptModel)
#include "tst_transcript_model.moc"
