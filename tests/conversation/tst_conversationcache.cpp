/*
 * Exercises ConversationCache's filePath, save, load and clear inside the private user folders set
 * up once by initTestCase, while cleanup removes the cache file after every test function and data
 * row so each starts without one. Transcripts built by sampleTranscript and tool are saved, then
 * either compared byte for byte with a fixture or read back through load and flattened by describe
 * into one string per message, so expectations are plain string lists. The load rows write
 * handcrafted bytes straight to the cache path with writeCacheFile, bypassing save, to pin down
 * which malformed shapes make load return nothing and which are accepted with defaults. The
 * full-disk cases point XDG_DATA_HOME at a small mounted file system and put the variable back
 * through a scope guard.
 */
#include "conversation/ConversationCache.h"
#include "support/FullDisk.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>

using namespace quelm;

namespace {

// Builds a ToolCall from every field. The error is optional so a test can tell "no error"
// (nullopt, shown by describe as "-") from an empty error (QString(""), shown as nothing), which
// load treats differently.
ToolCall tool(QString id, QString name, QString input, QString output, std::optional<QString> error,
              ToolState state) {
    ToolCall call;
    call.callID = std::move(id);
    call.name = std::move(name);
    call.inputJSON = std::move(input);
    call.outputJSON = std::move(output);
    call.errorText = std::move(error);
    call.state = state;
    return call;
}

// The transcript behind the golden file: every kind of part the cache must keep apart.
QList<ChatMessage> sampleTranscript() {
    ChatMessage question =
        ChatMessage::make(ChatMessage::Role::User, {MessagePart::makeText("Find \"notes\"/é")});
    // An edited message: only its live parts are kept.
    question.branches = std::vector<ChatBranch>{ChatBranch::make({MessagePart::makeText("old")}, {})};
    question.activeBranchIndex = 0;
    // Covers an empty text part, a running call with multi-line input, a failed call whose error
    // is empty, a completed call with output, a failed call with a message, and a trailing text.
    const ChatMessage answer = ChatMessage::make(
        ChatMessage::Role::Assistant,
        {
            MessagePart::makeText(""),
            MessagePart::makeTool(
                tool("c1", "search", "{\n  \"q\": 1\n}", "", std::nullopt, ToolState::Running)),
            MessagePart::makeTool(tool("c2", "read", "", "", QString(""), ToolState::Failed)),
            MessagePart::makeTool(tool("c3", "list", "in", "out", std::nullopt, ToolState::Completed)),
            MessagePart::makeTool(tool("c4", "write", "x", "", QString("denied"), ToolState::Failed)),
            MessagePart::makeText("Done."),
        });
    // A message with no parts, which describe renders as "assistant|" with nothing after the bar.
    const ChatMessage empty = ChatMessage::make(ChatMessage::Role::Assistant);
    return {question, answer, empty};
}

// One line per message: role, then its parts: "t:<text>" or
// "tool(<callID>,<name>,<input>,<output>,<error or ->,<state>)".
QStringList describe(const QList<ChatMessage>& messages) {
    // Call ids that load invents are uppercase 8-4-4-4-12 hex; such ids print as "<uuid>" so
    // expectations stay stable, while anchoring lets ids like "c1" or "k" pass through unchanged.
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QStringList lines;
    for (const ChatMessage& m : messages) {
        QStringList parts;
        for (const MessagePart& p : m.parts) {
            if (p.isText()) {
                parts << "t:" + p.text;
                continue;
            }
            const ToolCall& c = p.tool;
            // Any state other than Running or Completed prints as "failed".
            const char* state = c.state == ToolState::Running     ? "running"
                                : c.state == ToolState::Completed ? "completed"
                                                                  : "failed";
            const QString id = uuid.match(c.callID).hasMatch() ? QStringLiteral("<uuid>") : c.callID;
            // The multi-argument arg fills all placeholders in one pass, so a "%1" inside a saved
            // text is not substituted again.
            parts << QStringLiteral("tool(%1,%2,%3,%4,%5,%6)")
                         .arg(id, c.name, c.inputJSON, c.outputJSON, c.errorText.value_or("-"),
                              QLatin1String(state));
        }
        // Role is only user or assistant here; a message without parts yields just the role and
        // its bar.
        lines << (m.isUser() ? QStringLiteral("user|") : QStringLiteral("assistant|")) +
                     parts.join(QLatin1Char(';'));
    }
    return lines;
}

// qFatal stops the whole run rather than one test, since every golden comparison depends on this
// file.
QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(QUELM_FIXTURES_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing fixture %s", qPrintable(name));
    }
    return file.readAll();
}

// The permission bits as the file system has them.
int fileMode(const QString& path) {
    // Returns -1 for a path that cannot be stat'ed, so a comparison with 0600 or 0700 fails
    // instead of passing by accident.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return -1;
    }
    // Masking with 07777 drops the file type bits, e.g. a directory's 040700 becomes 0700.
    return int(info.st_mode & 07777);
}

// Truncate makes the given bytes the whole file even when an earlier file was longer.
void writeCacheFile(const QByteArray& data) {
    QFile file(ConversationCache::filePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// A missing or unreadable file reads as an empty array.
QByteArray readCacheFile() {
    QFile file(ConversationCache::filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestConversationCache : public QObject {
    Q_OBJECT
private slots:
    // QTest runs slots in declaration order, so location runs before any save and can check that
    // the data folder does not exist yet.
    void initTestCase() { test::usePrivateUserFolders(); }

    // Runs after every test function and data row, so missingFile and the load rows never see a
    // file left by an earlier case.
    void cleanup() { ConversationCache::clear(); }

    // The file lives in the per-user data folder, which is created on first use, private.
    void location() {
        // Calling filePath alone must create the folder with mode 0700, outside the temp
        // directory, and name the file last-conversation.json.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(!QFileInfo::exists(folder));
        const QString path = ConversationCache::filePath();
        QCOMPARE(path, folder + "/last-conversation.json");
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(fileMode(folder), 0700);
        QVERIFY(!path.startsWith(QDir::tempPath()));
    }

    void goldenFile() {
        ConversationCache::save(QStringLiteral("conv_1"), sampleTranscript());
        // The fixture is trimmed because save writes no trailing newline, as idOmittedWhenAbsent's
        // exact bytes show.
        QCOMPARE(readCacheFile(), fixture("last-conversation.json").trimmed());
    }

    void savedFileIsPrivate() {
        ConversationCache::save(std::nullopt, sampleTranscript());
        QCOMPARE(fileMode(ConversationCache::filePath()), 0600);
        // Replacing a file that others could read makes it private too.
        QFile::setPermissions(ConversationCache::filePath(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                  QFileDevice::ReadOther);
        ConversationCache::save(std::nullopt, sampleTranscript());
        QCOMPARE(fileMode(ConversationCache::filePath()), 0600);
    }

    // A save the disk has no room for, or room for only a part of, leaves the earlier file.
    void fullDiskKeepsTheEarlierFile_data() {
        // spare is how many bytes the disk keeps free; answerLength sets the size of the second
        // save, e.g. 40,000 'a' characters against 8,192 free bytes, so each row's save cannot
        // fit.
        QTest::addColumn<qint64>("spare");
        QTest::addColumn<int>("answerLength");
        QTest::newRow("no room") << qint64(0) << 100;
        QTest::newRow("room for a part, written at once") << qint64(8192) << 40'000;
        QTest::newRow("room for a part, written on commit") << qint64(4096) << 10'000;
    }
    void fullDiskKeepsTheEarlierFile() {
        QFETCH(qint64, spare);
        QFETCH(int, answerLength);
        test::FullDisk disk;
        QString why;
        // Mounting may be impossible on the machine running the tests; the test is skipped with
        // the reason given.
        if (!disk.mount(&why)) {
            QSKIP(qPrintable(why));
        }
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        // The guard restores XDG_DATA_HOME even when a QVERIFY or QCOMPARE returns early; on Linux
        // AppDataLocation follows this variable, so filePath then lands on the small disk.
        const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
        qputenv("XDG_DATA_HOME", QFile::encodeName(disk.path()));

        // The first save happens while the disk still has room, giving the bytes every later check
        // compares against.
        ConversationCache::save(QStringLiteral("conv_1"), sampleTranscript());
        const QByteArray before = readCacheFile();
        QVERIFY(!before.isEmpty());
        QVERIFY(disk.fill(spare));
        ConversationCache::save(
            QStringLiteral("conv_2"),
            {ChatMessage::make(ChatMessage::Role::User, {MessagePart::makeText("And now?")}),
             ChatMessage::make(ChatMessage::Role::Assistant,
                               {MessagePart::makeText(QString(answerLength, QLatin1Char('a')))})});
        // The failed save must leave the earlier bytes exactly as they were.
        QCOMPARE(readCacheFile(), before);
        // Nothing is left behind beside it either.
        QCOMPARE(QDir(QFileInfo(ConversationCache::filePath()).path()).entryList(QDir::Files),
                 QStringList{"last-conversation.json"});
        // After freeing space the same save must succeed, showing a failed save leaves later saves
        // working.
        disk.unfill();
        ConversationCache::save(QStringLiteral("conv_2"), sampleTranscript());
        QVERIFY(readCacheFile().contains("conv_2"));
    }

    void idOmittedWhenAbsent() {
        ConversationCache::save(std::nullopt,
                                {ChatMessage::make(ChatMessage::Role::User, {MessagePart::makeText("a")})});
        // Keys come out in alphabetical order, compact, with no trailing newline, and no
        // conversationID key when the id is nullopt.
        QCOMPARE(readCacheFile(),
                 QByteArray(R"({"messages":[{"parts":[{"kind":"text","text":"a"}],"role":"user"}]})"));
    }

    // What comes back: running calls as completed, an empty error still failed, empty input and
    // output as empty, no branches, fresh ids and dates.
    void roundTrip() {
        const QList<ChatMessage> saved = sampleTranscript();
        ConversationCache::save(QStringLiteral("conv_1"), saved);
        const auto first = ConversationCache::load();
        QVERIFY(first);
        QCOMPARE(first->conversationID, std::optional<QString>("conv_1"));
        // The running call c1 comes back completed, c2's empty error keeps it failed, and only the
        // live text of the edited message survives, never "old".
        QCOMPARE(
            describe(first->messages),
            (QStringList{"user|t:Find \"notes\"/é",
                         "assistant|t:;tool(c1,search,{\n  \"q\": 1\n},,-,completed);tool(c2,read,,,,failed);"
                         "tool(c3,list,in,out,-,completed);tool(c4,write,x,,denied,failed);t:Done.",
                         "assistant|"}));
        // Message ids and creation dates are not restored: each load gives fresh ids, a valid
        // date, no branches and branch index 0.
        for (qsizetype i = 0; i < saved.size(); ++i) {
            const ChatMessage& m = first->messages.at(i);
            QVERIFY(m.id != saved.at(i).id);
            QVERIFY(!m.branches);
            QCOMPARE(m.activeBranchIndex, 0);
            QVERIFY(m.createdAt.isValid());
        }
        QVERIFY(first->messages.at(1).parts.at(0).id != saved.at(1).parts.at(0).id);

        // A second load of the same file gives ids different from the first, so ids are made at
        // load time rather than read from the file.
        const auto second = ConversationCache::load();
        QVERIFY(second);
        QVERIFY(second->messages.at(0).id != first->messages.at(0).id);
        QVERIFY(second->messages.at(1).parts.at(1).id != first->messages.at(1).parts.at(1).id);
    }

    // Whatever text a transcript holds, the file written for it reads back to the same text.
    void textsComeBack_data() {
        QTest::addColumn<QString>("text");
        // Each row is a text a JSON writer must escape or encode with care: controls, NUL,
        // characters beyond the BMP, unpaired surrogates, and 100,000 characters.
        QTest::newRow("quotes, backslashes, controls") << QStringLiteral("\"a\\b\"\t\r\n\x01/");
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        QTest::newRow("beyond the BMP") << QStringLiteral("\U0001F600\U0001F9D1\u200D\U0001F4BB");
        QTest::newRow("lone high surrogate") << QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b");
        QTest::newRow("lone low surrogate") << QString(QChar(0xDE00));
        QTest::newRow("long") << QString(100'000, QLatin1Char('x'));
    }
    void textsComeBack() {
        QFETCH(QString, text);
        // The same text fills every string field, including callID and the error, so each field's
        // encoding is checked separately.
        ToolCall call = tool(text, text, text, text, text, ToolState::Failed);
        // The third argument is the owner, read back as ownerUserID.
        ConversationCache::save(
            text,
            {ChatMessage::make(ChatMessage::Role::Assistant,
                               {MessagePart::makeText(text), MessagePart::makeTool(call)})},
            text);
        const auto loaded = ConversationCache::load();
        QVERIFY(loaded);
        QCOMPARE(loaded->conversationID, std::optional<QString>(text));
        QCOMPARE(loaded->ownerUserID, std::optional<QString>(text));
        const QList<MessagePart>& parts = loaded->messages.at(0).parts;
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(0).text, text);
        const ToolCall& back = parts.at(1).tool;
        QCOMPARE(back.callID, text);
        QCOMPARE(back.name, text);
        QCOMPARE(back.inputJSON, text);
        QCOMPARE(back.outputJSON, text);
        QCOMPARE(back.errorText, std::optional<QString>(text));
    }

    // Saving the same transcript twice must give identical bytes, so nothing written varies
    // between calls.
    void sameTranscriptSameFile() {
        const QList<ChatMessage> transcript = sampleTranscript();
        ConversationCache::save(QStringLiteral("c"), transcript);
        const QByteArray once = readCacheFile();
        ConversationCache::save(QStringLiteral("c"), transcript);
        QCOMPARE(readCacheFile(), once);
    }

    // Rows with present false leave conversationID and messages unchecked, since load stops at the
    // presence check.
    void load_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("conversationID"); // "-" for absent
        QTest::addColumn<QStringList>("messages");

        const QByteArray golden = fixture("last-conversation.json").trimmed();
        // A file whose messages array is empty counts as no snapshot, even with an id.
        QTest::newRow("empty messages, id set")
            << QByteArray(R"({"conversationID":"c","messages":[]})") << false << "" << QStringList{};
        QTest::newRow("messages without id") << QByteArray(R"({"messages":[{"role":"user","parts":[]}]})")
                                             << true << "-" << QStringList{"user|"};
        QTest::newRow("null id is no id")
            << QByteArray(R"({"conversationID":null,"messages":[{"role":"user","parts":[]}]})") << true << "-"
            << QStringList{"user|"};
        QTest::newRow("empty id kept")
            << QByteArray(R"({"conversationID":"","messages":[{"role":"user","parts":[]}]})") << true << ""
            << QStringList{"user|"};
        // Role matching is exact and case-sensitive: "system" and "User" both load as assistant.
        QTest::newRow("other roles are the assistant")
            << QByteArray(R"({"messages":[{"role":"system","parts":[]},{"role":"User","parts":[]}]})") << true
            << "-" << QStringList{"assistant|", "assistant|"};
        QTest::newRow("other kinds are empty text")
            << QByteArray(
                   R"({"messages":[{"role":"user","parts":[{"kind":"image","text":"x"},{"kind":"text"}]}]})")
            << true << "-" << QStringList{"user|t:;t:"};
        // A bare tool part gets name "tool", a fresh uuid id and completed state; an empty
        // toolError still makes it failed.
        QTest::newRow("tool defaults")
            << QByteArray(
                   R"({"messages":[{"role":"assistant","parts":[{"kind":"tool"},{"kind":"tool","toolError":""}]}]})")
            << true << "-"
            << QStringList{"assistant|tool(<uuid>,tool,,,-,completed);tool(<uuid>,tool,,,,failed)"};
        QTest::newRow("text on a tool part is ignored")
            << QByteArray(
                   R"({"messages":[{"role":"assistant","parts":[{"kind":"tool","text":"x","toolCallID":"k","toolName":"n"}]}]})")
            << true << "-" << QStringList{"assistant|tool(k,n,,,-,completed)"};
        QTest::newRow("unknown keys ignored")
            << QByteArray(
                   R"({"ownerUserID":"u1","v":2,"messages":[{"role":"user","id":"x","parts":[{"kind":"text","text":"a","x":1}]}]})")
            << true << "-" << QStringList{"user|t:a"};
        QTest::newRow("null optional members are absent")
            << QByteArray(
                   R"({"ownerUserID":null,"messages":[{"role":"assistant","parts":[{"kind":"text","text":null},{"kind":"tool","toolName":null,"toolCallID":null,"toolInput":null,"toolError":null}]}]})")
            << true << "-" << QStringList{"assistant|t:;tool(<uuid>,tool,,,-,completed)"};
        // With duplicate keys the last wins at every level, so the part's later "kind":"text"
        // makes its "x" a text.
        QTest::newRow("of two members with one name the later counts")
            << QByteArray(
                   R"({"conversationID":"a","messages":[],"messages":[{"role":"assistant","role":"user","parts":[{"kind":"tool","text":"x","kind":"text"}]}],"conversationID":"b"})")
            << true << "b" << QStringList{"user|t:x"};
        QTest::newRow("escapes and characters beyond the BMP")
            << QByteArray("{\"messages\":[{\"role\":\"user\",\"parts\":[{\"kind\":\"text\",\"text\":"
                          "\"\\\"q\\\"\\n\\u00e9\\ud83d\\ude00 \U0001F600 a\\u0000b\"}]}]}")
            << true << "-"
            << QStringList{QStringLiteral("user|t:\"q\"\n\u00e9\U0001F600 \U0001F600 a") + QChar(0) + "b"};
        // A lone escaped surrogate is kept as one UTF-16 unit, not replaced or dropped.
        QTest::newRow("escaped half of a surrogate pair")
            << QByteArray(R"({"messages":[{"role":"user","parts":[{"kind":"text","text":"a\ud800b"}]}]})")
            << true << "-" << QStringList{QStringLiteral("user|t:a") + QChar(0xD800) + "b"};
        // A leading UTF-8 byte order mark is skipped.
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf"
                                                       R"({"messages":[{"role":"user","parts":[]}]})")
                                         << true << "-" << QStringList{"user|"};
        // Required members are kind, messages, role and parts; a null counts as missing for them,
        // unlike optional members, where null means absent.
        QTest::newRow("part without kind")
            << QByteArray(R"({"messages":[{"role":"user","parts":[{"text":"a"}]}]})") << false << ""
            << QStringList{};
        QTest::newRow("no messages") << QByteArray(R"({"conversationID":"c"})") << false << ""
                                     << QStringList{};
        QTest::newRow("message without role")
            << QByteArray(R"({"messages":[{"parts":[]}]})") << false << "" << QStringList{};
        QTest::newRow("message without parts")
            << QByteArray(R"({"messages":[{"role":"user"}]})") << false << "" << QStringList{};
        QTest::newRow("null role") << QByteArray(R"({"messages":[{"role":null,"parts":[]}]})") << false << ""
                                   << QStringList{};
        QTest::newRow("null parts") << QByteArray(R"({"messages":[{"role":"user","parts":null}]})") << false
                                    << "" << QStringList{};
        QTest::newRow("null kind") << QByteArray(R"({"messages":[{"role":"user","parts":[{"kind":null}]}]})")
                                   << false << "" << QStringList{};
        QTest::newRow("null messages") << QByteArray(R"({"messages":null})") << false << "" << QStringList{};
        QTest::newRow("parts not an array")
            << QByteArray(R"({"messages":[{"role":"user","parts":{}}]})") << false << "" << QStringList{};
        QTest::newRow("part not an object")
            << QByteArray(R"({"messages":[{"role":"user","parts":["text"]}]})") << false << ""
            << QStringList{};
        // One bad message rejects the whole file, not just that message.
        QTest::newRow("a later message breaks a rule")
            << QByteArray(R"({"messages":[{"role":"user","parts":[]},{"role":"user","parts":[{"kind":1}]}]})")
            << false << "" << QStringList{};
        // Optional members of the wrong type reject the file rather than falling back to a
        // default.
        QTest::newRow("tool error of the wrong type")
            << QByteArray(R"({"messages":[{"role":"user","parts":[{"kind":"tool","toolError":false}]}]})")
            << false << "" << QStringList{};
        QTest::newRow("owner of the wrong type")
            << QByteArray(R"({"ownerUserID":1,"messages":[{"role":"user","parts":[]}]})") << false << ""
            << QStringList{};
        QTest::newRow("text of the wrong type")
            << QByteArray(R"({"messages":[{"role":"user","parts":[{"kind":"text","text":5}]}]})") << false
            << "" << QStringList{};
        QTest::newRow("id of the wrong type")
            << QByteArray(R"({"conversationID":7,"messages":[{"role":"user","parts":[]}]})") << false << ""
            << QStringList{};
        QTest::newRow("messages not an array")
            << QByteArray(R"({"messages":{}})") << false << "" << QStringList{};
        QTest::newRow("message not an object")
            << QByteArray(R"({"messages":["user"]})") << false << "" << QStringList{};
        QTest::newRow("top level array")
            << QByteArray(R"([{"messages":[]}])") << false << "" << QStringList{};
        QTest::newRow("empty file") << QByteArray() << false << "" << QStringList{};
        QTest::newRow("not JSON") << QByteArray("\x00\xff garbage", 10) << false << "" << QStringList{};
        QTest::newRow("truncated file") << golden.left(golden.size() / 2) << false << "" << QStringList{};
        // chopped(1) removes exactly the closing brace because the fixture was trimmed of any
        // trailing newline.
        QTest::newRow("cut before the last brace") << golden.chopped(1) << false << "" << QStringList{};
    }
    void load() {
        QFETCH(QByteArray, file);
        QFETCH(bool, present);
        QFETCH(QString, conversationID);
        QFETCH(QStringList, messages);
        // The raw bytes go straight to the cache path so load sees them exactly as given.
        writeCacheFile(file);
        const auto snapshot = ConversationCache::load();
        QCOMPARE(snapshot.has_value(), present);
        if (!snapshot) {
            return;
        }
        QCOMPARE(snapshot->conversationID,
                 conversationID == "-" ? std::nullopt : std::optional<QString>(conversationID));
        QCOMPARE(describe(snapshot->messages), messages);
    }

    void missingFile() {
        // Relies on cleanup having removed any file from earlier tests.
        QVERIFY(!QFileInfo::exists(ConversationCache::filePath()));
        QVERIFY(!ConversationCache::load());
    }

    void clearRemovesTheFile() {
        ConversationCache::save(std::nullopt, sampleTranscript());
        QVERIFY(QFileInfo::exists(ConversationCache::filePath()));
        ConversationCache::clear();
        QVERIFY(!QFileInfo::exists(ConversationCache::filePath()));
        // A second clear with no file must not fail, and load afterwards still finds nothing.
        ConversationCache::clear(); // nothing to remove: still fine
        QVERIFY(!ConversationCache::load());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication without a GUI; the moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestConversationCache)
#include "tst_conversationcache.moc"
