/*
 * Unit tests for the chat message model. They cover how text() joins text parts, how
 * contentLength() counts graphemes and tool parts, what placeholder() starts with, how
 * updateToolCall() changes one tool part in a transcript, and how branches copy messages.
 * Table-driven slots describe messages as compact strings, which partsFrom turns into parts. Every
 * slot builds its own values, so the slots share no state and can run in any order.
 */
#include "conversation/ChatMessage.h"

#include <QTest>

using namespace quelm;

namespace {

// Compact description of a message's parts for table columns:
// "t:<text>" for a text part, "run:<id>" / "ok:<id>" / "fail:<id>" for a tool part by state.
QList<MessagePart> partsFrom(const QStringList& items) {
    QList<MessagePart> parts;
    for (const QString& item : items) {
        // Each item is split at its first colon, so "t:a:b" gives a text part "a:b" and "run:c1"
        // gives a tool part with call id "c1".
        const qsizetype colon = item.indexOf(QLatin1Char(':'));
        const QString kind = item.left(colon);
        const QString value = item.mid(colon + 1);
        if (kind == QLatin1String("t")) {
            parts.append(MessagePart::makeText(value));
            continue;
        }
        // The tool name is always "tool"; toolUpdates checks that an update leaves it unchanged.
        ToolCall call;
        call.callID = value;
        call.name = QStringLiteral("tool");
        // Any kind other than "t", "run" or "ok" gives Failed. That covers "fail", the only other
        // kind the rows use.
        call.state = kind == QLatin1String("run")  ? ToolState::Running
                     : kind == QLatin1String("ok") ? ToolState::Completed
                                                   : ToolState::Failed;
        parts.append(MessagePart::makeTool(call));
    }
    return parts;
}

// Builds a call named "search" with the given input, output and state. The contentLength and
// update tests use it where the fields matter.
ToolCall toolCall(QString id, QString input, QString output, ToolState state) {
    ToolCall call;
    call.callID = std::move(id);
    call.name = QStringLiteral("search");
    call.inputJSON = std::move(input);
    call.outputJSON = std::move(output);
    call.state = state;
    return call;
}

} // namespace

class TestChatMessage : public QObject {
    Q_OBJECT
private slots:
    // The rows show that text() concatenates the text parts in order, skips tool parts and inserts
    // nothing between parts. "t:a", tool, "t:b" gives "ab", and a message with no text gives an
    // empty string.
    void text_data() {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text, tool, text") << QStringList{"t:a", "run:c1", "t:b"} << "ab";
        QTest::newRow("no parts") << QStringList{} << "";
        QTest::newRow("tools only") << QStringList{"ok:c1", "fail:c2"} << "";
        QTest::newRow("empty text parts") << QStringList{"t:", "t:x", "t:"} << "x";
        QTest::newRow("no separator added") << QStringList{"t:line\n", "t: next"} << "line\n next";
    }
    void text() {
        QFETCH(QStringList, parts);
        QFETCH(QString, expected);
        // The role is fixed to assistant, so only the parts decide the result.
        QCOMPARE(ChatMessage::make(ChatMessage::Role::Assistant, partsFrom(parts)).text(), expected);
    }

    // A placeholder has no content, yet it still carries a fresh non-null id and a valid creation
    // time.
    void placeholder() {
        const ChatMessage m = ChatMessage::placeholder();
        QVERIFY(m.isAssistant());
        QVERIFY(m.parts.isEmpty());
        QVERIFY(!m.branches.has_value());
        QCOMPARE(m.activeBranchIndex, 0);
        QVERIFY(!m.id.isNull());
        QVERIFY(m.createdAt.isValid());
        QCOMPARE(m.text(), QString());
        QCOMPARE(m.contentLength(), 0);
    }

    // contentLength counts user-perceived characters (grapheme clusters), not UTF-16 units or code
    // points. "a\r\nb" is 3, a ZWJ family is 1, and two flags are 2.
    void contentLengthOfText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("empty") << QString() << qint64(0);
        QTest::newRow("ascii") << QStringLiteral("hello") << qint64(5);
        QTest::newRow("CR LF is one character") << QStringLiteral("a\r\nb") << qint64(3);
        QTest::newRow("lone CR and LF") << QStringLiteral("a\rb\n") << qint64(4);
        QTest::newRow("combining accent") << QStringLiteral("e\u0301") << qint64(1);
        QTest::newRow("precomposed accent") << QStringLiteral("\u00e9") << qint64(1);
        QTest::newRow("astral emoji (two UTF-16 units)") << QStringLiteral("\U0001F600") << qint64(1);
        QTest::newRow("emoji with skin tone") << QStringLiteral("\U0001F44D\U0001F3FD") << qint64(1);
        QTest::newRow("family joined by ZWJ")
            << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467") << qint64(1);
        QTest::newRow("flag of two regional indicators")
            << QStringLiteral("\U0001F1EB\U0001F1F7") << qint64(1);
        QTest::newRow("two flags") << QStringLiteral("\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA") << qint64(2);
        QTest::newRow("Hangul jamo syllable") << QStringLiteral("\u1100\u1161\u11A8") << qint64(1);
        QTest::newRow("Devanagari with vowel sign") << QStringLiteral("\u0915\u093F") << qint64(1);
        // "ok " is 3, the thumbs-up with its skin-tone modifier is 1 and "!" is 1, which gives 5.
        QTest::newRow("mixed") << QStringLiteral("ok \U0001F44D\U0001F3FD!") << qint64(5);
    }
    void contentLengthOfText() {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        // The free function and a one-part message must give the same count.
        QCOMPARE(graphemeCount(text), expected);
        const ChatMessage m = ChatMessage::make(ChatMessage::Role::Assistant, {MessagePart::makeText(text)});
        QCOMPARE(m.contentLength(), expected);
    }

    // All rows fit this rule: the input and output graphemes, plus 2 while running or 1 once
    // completed or failed. For example, completed with "ab" and "cde" gives 2 + 3 + 1 = 6, and
    // running with "{}" gives 2 + 2 = 4.
    void contentLengthOfTools_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("state");
        QTest::addColumn<qint64>("expected");
        // The state is stored as an int because the column type is int; it is cast back in the
        // test.
        QTest::newRow("running, empty") << ""
                                        << "" << int(ToolState::Running) << qint64(2);
        QTest::newRow("completed 2 + 3") << "ab"
                                         << "cde" << int(ToolState::Completed) << qint64(6);
        QTest::newRow("failed, empty") << ""
                                       << "" << int(ToolState::Failed) << qint64(1);
        QTest::newRow("running with input") << "{}"
                                            << "" << int(ToolState::Running) << qint64(4);
        QTest::newRow("graphemes in output") << ""
                                             << "e\u0301\U0001F600" << int(ToolState::Completed) << qint64(3);
    }
    void contentLengthOfTools() {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(int, state);
        QFETCH(qint64, expected);
        const ChatMessage m = ChatMessage::make(
            ChatMessage::Role::Assistant,
            {MessagePart::makeTool(toolCall("c1", input, output, static_cast<ToolState>(state)))});
        QCOMPARE(m.contentLength(), expected);
    }

    // The length of a message is the sum over its parts: "abc" is 3, an empty running tool is 2
    // and one emoji is 1.
    void contentLengthSumsParts() {
        const ChatMessage m = ChatMessage::make(
            ChatMessage::Role::Assistant,
            {MessagePart::makeText("abc"), MessagePart::makeTool(toolCall("c1", "", "", ToolState::Running)),
             MessagePart::makeText("\U0001F600")});
        QCOMPARE(m.contentLength(), 3 + 2 + 1);
    }

    // Each row: the parts of message 1 (message 0 is a plain user message), the update, and the
    // expected (inputJSON, outputJSON, errorText or "-" when absent, state) of every tool part.
    void toolUpdates_data() {
        // index is a position in the two-message transcript, and "V" is the value every update
        // passes. The rows show the rules. Input sets inputJSON and keeps the state, Output sets
        // outputJSON and completes, and Error sets errorText and fails. Ids match
        // case-sensitively, an out-of-range index changes nothing and returns false, and only the
        // first part with a matching id changes.
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<qsizetype>("index");
        QTest::addColumn<QString>("callID");
        QTest::addColumn<int>("what");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QStringList>("tools");
        // The enum values go in as ints to match the int column.
        const int in = int(ToolUpdate::Input), out = int(ToolUpdate::Output), err = int(ToolUpdate::Error);

        QTest::newRow("input keeps running")
            << QStringList{"run:c1"} << qsizetype(1) << "c1" << in << true << QStringList{"V||-|running"};
        QTest::newRow("input keeps completed")
            << QStringList{"ok:c1"} << qsizetype(1) << "c1" << in << true << QStringList{"V||-|completed"};
        QTest::newRow("input keeps failed")
            << QStringList{"fail:c1"} << qsizetype(1) << "c1" << in << true << QStringList{"V||-|failed"};
        QTest::newRow("output completes")
            << QStringList{"run:c1"} << qsizetype(1) << "c1" << out << true << QStringList{"|V|-|completed"};
        QTest::newRow("output after failure completes")
            << QStringList{"fail:c1"} << qsizetype(1) << "c1" << out << true << QStringList{"|V|-|completed"};
        QTest::newRow("error fails") << QStringList{"run:c1"} << qsizetype(1) << "c1" << err << true
                                     << QStringList{"||V|failed"};
        QTest::newRow("error after completion fails")
            << QStringList{"ok:c1"} << qsizetype(1) << "c1" << err << true << QStringList{"||V|failed"};
        QTest::newRow("no matching id") << QStringList{"t:x", "run:c1"} << qsizetype(1) << "c2" << out
                                        << false << QStringList{"||-|running"};
        QTest::newRow("id differing in case")
            << QStringList{"run:c1"} << qsizetype(1) << "C1" << out << false << QStringList{"||-|running"};
        QTest::newRow("index past the end")
            << QStringList{"run:c1"} << qsizetype(2) << "c1" << out << false << QStringList{"||-|running"};
        QTest::newRow("negative index")
            << QStringList{"run:c1"} << qsizetype(-1) << "c1" << out << false << QStringList{"||-|running"};
        QTest::newRow("message without parts")
            << QStringList{} << qsizetype(1) << "c1" << out << false << QStringList{};
        QTest::newRow("text parts are not tools")
            << QStringList{"t:c1"} << qsizetype(1) << "c1" << out << false << QStringList{};
        QTest::newRow("shared id: only the first")
            << QStringList{"run:c1", "t:x", "run:c1"} << qsizetype(1) << "c1" << out << true
            << QStringList{"|V|-|completed", "||-|running"};
        QTest::newRow("other call untouched") << QStringList{"run:c1", "run:c2"} << qsizetype(1) << "c2"
                                              << err << true << QStringList{"||-|running", "||V|failed"};
    }
    void toolUpdates() {
        QFETCH(QStringList, parts);
        QFETCH(qsizetype, index);
        QFETCH(QString, callID);
        QFETCH(int, what);
        QFETCH(bool, changed);
        QFETCH(QStringList, tools);

        // Message 0 is a user message, so index 1 addresses the assistant message built from the
        // row.
        QList<ChatMessage> transcript{
            ChatMessage::make(ChatMessage::Role::User, {MessagePart::makeText("q")}),
            ChatMessage::make(ChatMessage::Role::Assistant, partsFrom(parts))};
        // A copy from before the update, used to check that ids, kinds and texts survive.
        const QList<ChatMessage> before = transcript;
        QCOMPARE(updateToolCall(transcript, index, callID, static_cast<ToolUpdate>(what), "V"), changed);

        QStringList actual;
        const auto& after = transcript.at(1).parts;
        // An update never adds or removes parts.
        QCOMPARE(after.size(), before.at(1).parts.size());
        for (qsizetype i = 0; i < after.size(); ++i) {
            // Parts keep their identity and position.
            QCOMPARE(after.at(i).id, before.at(1).parts.at(i).id);
            QCOMPARE(after.at(i).kind, before.at(1).parts.at(i).kind);
            if (!after.at(i).isTool()) {
                QCOMPARE(after.at(i).text, before.at(1).parts.at(i).text);
                continue;
            }
            const ToolCall& call = after.at(i).tool;
            QCOMPARE(call.callID, before.at(1).parts.at(i).tool.callID);
            QCOMPARE(call.name, QStringLiteral("tool"));
            const char* state = call.state == ToolState::Running     ? "running"
                                : call.state == ToolState::Completed ? "completed"
                                                                     : "failed";
            // Each tool part is rendered as "input|output|error|state", with "-" when errorText is
            // absent.
            actual << QStringLiteral("%1|%2|%3|%4")
                          .arg(call.inputJSON, call.outputJSON, call.errorText.value_or("-"),
                               QLatin1String(state));
        }
        QCOMPARE(actual, tools);
        // The message at index 0 must be untouched, whatever index the row names.
        QCOMPARE(transcript.at(0).text(), QStringLiteral("q"));
    }

    // An output after an error keeps the error text, and an error after an output keeps the output.
    void updatesKeepOtherFields() {
        // The transcript holds one message, so index 0 addresses it.
        QList<ChatMessage> t{
            ChatMessage::make(ChatMessage::Role::Assistant,
                              {MessagePart::makeTool(toolCall("c1", "in", "", ToolState::Running))})};
        // After an Error and then an Output, the call is Completed but keeps the earlier error
        // text and its input.
        updateToolCall(t, 0, "c1", ToolUpdate::Error, "boom");
        updateToolCall(t, 0, "c1", ToolUpdate::Output, "out");
        QCOMPARE(t[0].parts[0].tool.state, ToolState::Completed);
        QCOMPARE(t[0].parts[0].tool.errorText, std::optional<QString>("boom"));
        QCOMPARE(t[0].parts[0].tool.inputJSON, QStringLiteral("in"));

        // An empty error text is still stored as a present value, not as absent, and the call
        // becomes Failed again with its output kept.
        updateToolCall(t, 0, "c1", ToolUpdate::Error, "");
        QCOMPARE(t[0].parts[0].tool.state, ToolState::Failed);
        QCOMPARE(t[0].parts[0].tool.outputJSON, QStringLiteral("out"));
        QCOMPARE(t[0].parts[0].tool.errorText, std::optional<QString>(""));
    }

    // Copies are snapshots: a message copied into a branch does not follow later edits.
    void copiesAreSnapshots() {
        ChatMessage original = ChatMessage::make(ChatMessage::Role::User, {MessagePart::makeText("v1")});
        // The branch takes the user parts and the tail messages, and gets an id of its own.
        const ChatBranch branch = ChatBranch::make(original.parts, {original});
        original.parts[0].text = QStringLiteral("v2");
        QCOMPARE(branch.userParts.at(0).text, QStringLiteral("v1"));
        QCOMPARE(branch.tail.at(0).text(), QStringLiteral("v1"));
        QVERIFY(branch.id != original.id);
    }

    void uuidTextIsUpperCase() {
        // uuidText drops the braces and upper-cases the hex digits.
        const QUuid id = QUuid::fromString(QStringLiteral("{0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d}"));
        QCOMPARE(uuidText(id), QStringLiteral("0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D"));
    }

    void errorStateEquality() {
        // Two error states compare by their message text.
        QCOMPARE(ChatErrorState{"a"}, ChatErrorState{"a"});
        QVERIFY(!(ChatErrorState{"a"} == ChatErrorState{"b"}));
    }
};

// A main without a GUI: the tests need only the core event loop.
QTEST_GUILESS_MAIN(TestChatMessage)
#include "tst_chatmessage.moc"
