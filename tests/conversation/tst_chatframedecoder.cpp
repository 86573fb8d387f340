/*
 * Table-driven test of ChatFrameDecoder::decode. Each row pairs a frame line with the debugText of
 * the event it yields, or an empty string when no event results. decode runs every row twice, once
 * bare and once behind the "data: " prefix, and both runs must give the same answer. Rows cover
 * blanks, escapes, byte encodings, value kinds, duplicate keys, number ranges, nesting depth and
 * malformed JSON.
 */
#include "conversation/ChatFrameDecoder.h"

#include <QTest>

using namespace quelm;

// The JSON reading of single frame lines: the common flat frames take a fast path, anything
// unusual the general parser; both must agree on every line.
class TestChatFrameDecoder : public QObject {
    Q_OBJECT
private slots:
    void decode_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("event"); // debugText, or empty for nothing

        QTest::newRow("plain") << QByteArray(R"({"type":"text-delta","id":"t","delta":"hi"})")
                               << R"(textDelta("hi"))";
        // Tabs and spaces around tokens and at both ends are allowed. The unknown key "x" is
        // skipped.
        QTest::newRow("blanks between tokens")
            << QByteArray(" {\t\"type\" : \"finish\" ,\"x\" : 1 }  ") << "finish";
        // The C++ escaping is doubled: the line holds each JSON simple escape, and the expected
        // text holds the decoded characters, with \/ read as a plain slash.
        QTest::newRow("simple escapes")
            << QByteArray("{\"type\":\"text-delta\",\"delta\":\"q\\\"b\\\\s\\/n\\nt\\tr\\rb\\bf\\f\"}")
            << QStringLiteral("textDelta(\"q\\\"b\\\\s/n\\nt\tr\rb\bf\f\")");
        QTest::newRow("unicode escapes")
            << QByteArray("{\"type\":\"text-delta\",\"delta\":\"\\u00e9\\u20AC\\ud83d\\ude00\\u0041\"}")
            << QStringLiteral("textDelta(\"\u00e9\u20ac\U0001F600A\")");
        QTest::newRow("raw multi-byte text")
            << QByteArray("{\"type\":\"text-delta\",\"delta\":\"\xe6\x97\xa5\xf0\x9f\x98\x80\"}")
            << QStringLiteral("textDelta(\"\u65e5\U0001F600\")");
        // Escapes in both the type value and the key are decoded before the key or type is
        // compared.
        QTest::newRow("escaped type") << QByteArray("{\"type\":\"fin\\u0069sh\"}") << "finish";
        QTest::newRow("escaped key") << QByteArray("{\"ty\\u0070e\":\"finish\"}") << "finish";
        // The trailing space makes the type unknown, so the line yields nothing.
        QTest::newRow("type compared exactly") << QByteArray(R"({"type":"finish "})") << "";
        QTest::newRow("numbers and literals under other keys")
            << QByteArray(
                   R"({"a":0,"b":-12.5,"c":true,"d":false,"e":null,"type":"finish","f":1e3,"g":123456789012345678})")
            << "finish";
        QTest::newRow("nested values under other keys")
            << QByteArray(R"({"meta":{"a":[1,{"b":null}]},"type":"text-delta","delta":"x"})")
            << R"(textDelta("x"))";
        // A null errorText counts as missing, so the event falls back to the text "tool error".
        QTest::newRow("null text is absent")
            << QByteArray(R"({"type":"tool-output-error","toolCallId":"c","errorText":null})")
            << R"(toolError("c", "tool error"))";
        // A scalar tool input gives an empty text, while an empty object is kept as "{}".
        QTest::newRow("scalar tool values")
            << QByteArray(R"({"type":"tool-input-available","toolCallId":"c","input":-3.25})")
            << R"(toolInput("c", ""))";
        QTest::newRow("empty object input")
            << QByteArray(R"({"type":"tool-output-available","toolCallId":"c","output":{}})")
            << R"(toolOutput("c", "{}"))";
        // When a key repeats, the later value replaces the earlier one.
        QTest::newRow("later duplicate wins")
            << QByteArray(R"({"type":"text-delta","delta":"first","delta":"second"})")
            << R"(textDelta("second"))";
        QTest::newRow("type of the wrong kind") << QByteArray(R"({"type":5})") << "";
        QTest::newRow("boolean under delta") << QByteArray(R"({"type":"text-delta","delta":true})") << "";
        // A value of the wrong kind does not reject the line if a later repeat of the key is
        // valid.
        QTest::newRow("wrong type then a valid repeat")
            << QByteArray(R"({"type":"text-delta","delta":1,"delta":"ok"})") << R"(textDelta("ok"))";
        // One hundred levels of nesting are accepted. The row at 600 levels is rejected, so the
        // limit lies between the two.
        QTest::newRow("deep nesting under another key")
            << QByteArray("{\"type\":\"finish\",\"x\":" + QByteArray(100, '[') + QByteArray(100, ']') + "}")
            << "finish";
        // A string under "data" rejects the line, while a null "data" is treated as absent.
        QTest::newRow("string under data") << QByteArray(R"({"type":"finish","data":"x"})") << "";
        QTest::newRow("null data is absent") << QByteArray(R"({"type":"finish","data":null})") << "finish";
        // The rows from here to the bare minus each break JSON syntax, and each yields nothing.
        QTest::newRow("empty object") << QByteArray("{}") << "";
        QTest::newRow("trailing text") << QByteArray(R"({"type":"finish"} x)") << "";
        QTest::newRow("trailing comma") << QByteArray(R"({"type":"finish",})") << "";
        QTest::newRow("second object") << QByteArray(R"({"type":"finish"}{"type":"finish"})") << "";
        QTest::newRow("leading zero") << QByteArray(R"({"type":"finish","n":01})") << "";
        QTest::newRow("bare minus") << QByteArray(R"({"type":"finish","n":-})") << "";
        // Numbers too large for their type are tolerated under keys the event does not read.
        QTest::newRow("large exponent under another key")
            << QByteArray(R"({"type":"finish","n":1e400})") << "finish";
        QTest::newRow("integer past 64 bits under another key")
            << QByteArray(R"({"type":"finish","n":-123456789012345678901234})") << "finish";
        // An out-of-range number as the whole input is treated like any scalar, giving an empty
        // text.
        QTest::newRow("out-of-range number as a tool value")
            << QByteArray(R"({"type":"tool-input-available","toolCallId":"c","input":1e400})")
            << R"(toolInput("c", ""))";
        // The same number nested inside a tool value, or under a text key, rejects the whole line.
        QTest::newRow("out-of-range number inside a tool value")
            << QByteArray(R"({"type":"tool-input-available","toolCallId":"c","input":{"n":1e400}})") << "";
        QTest::newRow("out-of-range number under a text key")
            << QByteArray(R"({"type":"tool-output-error","toolCallId":"c","errorText":1E+999})") << "";
        // Tolerating the out-of-range number does not skip the syntax check on its neighbour, so
        // "1." still rejects the line.
        QTest::newRow("malformed number beside an out-of-range one")
            << QByteArray(R"({"type":"finish","a":1e400,"b":1.})") << "";
        // The two undecodable sequences each become one replacement character instead of rejecting
        // the line.
        QTest::newRow("undecodable bytes") << QByteArray("{\"type\":\"text-delta\",\"delta\":\"a\xff\xc3"
                                                         "b\"}")
                                           << QStringLiteral("textDelta(\"a\uFFFD\uFFFDb\")");
        QTest::newRow("nesting past the limit")
            << QByteArray("{\"type\":\"finish\",\"x\":" + QByteArray(600, '[') + QByteArray(600, ']') + "}")
            << "";
        // A raw tab inside a string is rejected, though tabs between tokens are allowed.
        QTest::newRow("raw control character in a string")
            << QByteArray("{\"type\":\"text-delta\",\"delta\":\"a\tb\"}") << "";
        // A high surrogate with no low half after it rejects the line.
        QTest::newRow("lone surrogate")
            << QByteArray("{\"type\":\"text-delta\",\"delta\":\"\\ud800\"}") << "";
        // A bad escape fails the line both inside a nested tool value and in a plain text value.
        QTest::newRow("bad escape inside a tool value")
            << QByteArray(
                   "{\"type\":\"tool-input-available\",\"toolCallId\":\"c\",\"input\":{\"a\":\"\\x\"}}")
            << "";
        QTest::newRow("bad escape") << QByteArray("{\"type\":\"text-delta\",\"delta\":\"\\x\"}") << "";
        QTest::newRow("short unicode escape")
            << QByteArray("{\"type\":\"text-delta\",\"delta\":\"\\u12\"}") << "";
        QTest::newRow("unterminated string") << QByteArray("{\"type\":\"text-delta\",\"delta\":\"abc") << "";
        QTest::newRow("single quotes") << QByteArray("{'type':'finish'}") << "";
        QTest::newRow("misspelt literal") << QByteArray(R"({"type":"finish","a":nul})") << "";
    }
    void decode() {
        QFETCH(QByteArray, line);
        QFETCH(QString, event);
        // One const decoder serves both calls, so decoding the first line must leave nothing that
        // changes the second result.
        const ChatFrameDecoder decoder;
        const auto decoded = decoder.decode(line);
        QCOMPARE(decoded ? decoded->debugText() : QString(), event);
        // The same line behind the optional prefix.
        const auto prefixed = decoder.decode("data: " + line);
        QCOMPARE(prefixed ? prefixed->debugText() : QString(), event);
    }
};

// No widgets are used, so no QApplication is needed.
QTEST_GUILESS_MAIN(TestChatFrameDecoder)
#include "tst_chatframedecoder.moc"
