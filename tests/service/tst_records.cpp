/*
 * Drives the JSON decoder over conversation summaries, the signed-in user record and stored UI
 * messages, checking which inputs decode to which values and which throw DecodingError. Summary
 * and user rows start from one complete JSON object and derive each case by removing or overriding
 * keys with variant(). Each result is compared with an expected record built by clearing fields of
 * the full one. Those go through the shared decoder, which reads snake_case and camelCase keys
 * alike, while stored messages use a default decoder that matches keys only as spelled.
 */
#include "service/records/ConversationSummary.h"
#include "core/errors/DecodingError.h"
#include "service/json/JSONDecoder.h"
#include "service/records/Me.h"
#include "service/records/StoredUIMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace quelm;
using namespace Qt::Literals::StringLiterals;

// Registers the records as metatypes so QTest::addColumn and QFETCH can carry them in data tables.
Q_DECLARE_METATYPE(quelm::ConversationSummary)
Q_DECLARE_METATYPE(quelm::Me)

namespace {

QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The base object with some keys removed and others set (a null QJsonValue sets JSON null).
QByteArray variant(QJsonObject base, const QStringList& removed, const QJsonObject& set = {}) {
    for (const auto& key : removed) {
        base.remove(key);
    }
    for (auto it = set.begin(); it != set.end(); ++it) {
        base.insert(it.key(), it.value());
    }
    return compact(base);
}

// Complete summary JSON that every summary row starts from. Its values match expectedSummary()
// field for field, so a row that changes nothing must decode to that record.
const QJsonObject kSummary{
    {"id", "c1"},         {"channel", "chat_ui"}, {"title", "Trip"},
    {"summary", "Plans"}, {"message_count", 4},   {"created_at", "2025-03-12T17:42:10Z"},
};

// Title and summary are optional, so they are given as QString here, and rows express their
// absence with reset().
ConversationSummary expectedSummary() {
    return ConversationSummary{"c1", "chat_ui", QString("Trip"), QString("Plans"), 4, "2025-03-12T17:42:10Z"};
}

const QJsonObject kWorkspace{{"id", "ws_1"}, {"slug", "acme"}, {"name", "Acme"}, {"role", "owner"}};

// Complete user JSON with every optional key present, including one workspace and one pending
// agreement. It must decode to expectedMe().
const QJsonObject kMe{
    {"user_id", "usr_1"},
    {"person_id", "per_1"},
    {"workspace_id", "ws_1"},
    {"workspaces", QJsonArray{kWorkspace}},
    {"user",
     QJsonObject{{"name", "Ada"}, {"email", "ada@example.com"}, {"image", "https://img.example/a.png"}}},
    {"is_admin", true},
    {"pending_agreements", QJsonArray{QJsonObject{{"kind", "terms"}, {"version", "2025-01"}}}},
};

Me expectedMe() {
    Me me;
    me.userId = "usr_1";
    me.personId = "per_1";
    me.workspaceId = "ws_1";
    me.workspaces = {Workspace{"ws_1", "acme", "Acme", "owner"}};
    me.user = UserInfo{QString("Ada"), QString("ada@example.com"), QString("https://img.example/a.png")};
    me.isAdmin = true;
    me.pendingAgreements = QList<PendingAgreement>{PendingAgreement{"terms", "2025-01"}};
    return me;
}

QList<StoredUIMessage> decodeStored(const QByteArray& json) {
    // Stored messages use a decoder with default settings: keys as spelled.
    return JSONDecoder().decodeList<StoredUIMessage>(json);
}

} // namespace

class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void conversationSummary_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<ConversationSummary>("expected");
        // Expected records for passing rows are derived from the full one: noTitle drops title,
        // noTexts also drops summary, and huge sets the count to the largest qint64,
        // 9223372036854775807.
        const ConversationSummary full = expectedSummary();
        ConversationSummary noTitle = full;
        noTitle.title.reset();
        ConversationSummary noTexts = noTitle;
        noTexts.summary.reset();
        ConversationSummary huge = full;
        huge.messageCount = std::numeric_limits<qint64>::max();

        QTest::newRow("complete") << compact(kSummary) << true << full;
        // For optional fields an explicit JSON null decodes like a missing key, giving an empty
        // optional rather than an error.
        QTest::newRow("title null is absent")
            << variant(kSummary, {}, {{"title", QJsonValue()}}) << true << noTitle;
        QTest::newRow("title and summary missing")
            << variant(kSummary, {"title", "summary"}) << true << noTexts;
        // With messageCount and createdAt in place of the snake_case keys the result is still the
        // full record, so the shared decoder reads either spelling.
        QTest::newRow("camelCase keys accepted")
            << variant(kSummary, {"message_count", "created_at"},
                       {{"messageCount", 4}, {"createdAt", "2025-03-12T17:42:10Z"}})
            << true << full;
        QTest::newRow("unknown keys ignored")
            << variant(kSummary, {}, {{"pinned", true}, {"extra_data", "x"}}) << true << full;
        // Written as raw text so the 19-digit integer reaches the decoder exactly as typed, and
        // the decoded count must match it with no rounding.
        QTest::newRow("largest 64-bit count")
            << R"({"id":"c1","channel":"chat_ui","title":"Trip","summary":"Plans",)"
               R"("message_count":9223372036854775807,)"
               R"("created_at":"2025-03-12T17:42:10Z"})"_ba
            << true << huge;
        // Failing rows carry a default record only to fill the column. conversationSummary()
        // checks only the thrown exception for them.
        QTest::newRow("id missing") << variant(kSummary, {"id"}) << false << ConversationSummary{};
        QTest::newRow("id null") << variant(kSummary, {}, {{"id", QJsonValue()}}) << false
                                 << ConversationSummary{};
        QTest::newRow("channel a number")
            << variant(kSummary, {}, {{"channel", 3}}) << false << ConversationSummary{};
        // Types are strict: a numeric string, 4.5 and true are all refused for the count instead
        // of being converted.
        QTest::newRow("count as text")
            << variant(kSummary, {}, {{"message_count", "4"}}) << false << ConversationSummary{};
        QTest::newRow("count with a fraction")
            << variant(kSummary, {}, {{"message_count", 4.5}}) << false << ConversationSummary{};
        QTest::newRow("count a boolean")
            << variant(kSummary, {}, {{"message_count", true}}) << false << ConversationSummary{};
        // 1e19 lies above the qint64 maximum of about 9.22e18, so it must throw rather than wrap
        // or clamp.
        QTest::newRow("count beyond 64 bits")
            << variant(kSummary, {}, {{"message_count", 1e19}}) << false << ConversationSummary{};
        // An optional key that is present must still hold the right type. Only null or absence
        // means empty.
        QTest::newRow("optional title of the wrong type")
            << variant(kSummary, {}, {{"title", 7}}) << false << ConversationSummary{};
        QTest::newRow("created_at missing")
            << variant(kSummary, {"created_at"}) << false << ConversationSummary{};
        QTest::newRow("not JSON") << "<html>oops</html>"_ba << false << ConversationSummary{};
        QTest::newRow("an array, not an object") << "[]"_ba << false << ConversationSummary{};
    }
    void conversationSummary() {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(ConversationSummary, expected);
        if (!ok) {
            QVERIFY_THROWS_EXCEPTION(DecodingError, sharedJSONDecoder().decode<ConversationSummary>(json));
            return;
        }
        QCOMPARE(sharedJSONDecoder().decode<ConversationSummary>(json), expected);
    }

    void oneBadElementFailsTheList() {
        const QByteArray good = compact(kSummary);
        // The second list differs only by a missing channel in its last element, so decodeList
        // must throw rather than return the one good summary.
        const QByteArray bad = variant(kSummary, {"channel"});
        QCOMPARE(sharedJSONDecoder().decodeList<ConversationSummary>("[" + good + "," + good + "]").size(),
                 2);
        QVERIFY_THROWS_EXCEPTION(
            DecodingError, sharedJSONDecoder().decodeList<ConversationSummary>("[" + good + "," + bad + "]"));
    }

    void me_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<Me>("expected");
        const Me full = expectedMe();
        // minimal clears every optional field, and both the missing-keys row and the null-keys row
        // must decode to it.
        Me minimal = full;
        minimal.personId.reset();
        minimal.workspaceId.reset();
        minimal.isAdmin.reset();
        minimal.pendingAgreements.reset();
        Me noWorkspaces = full;
        noWorkspaces.workspaces.clear();
        Me bareUser = full;
        // A user object holding only a null name decodes to a default UserInfo, so null and
        // missing user fields alike stay empty.
        bareUser.user = UserInfo{};

        QTest::newRow("complete") << compact(kMe) << true << full;
        QTest::newRow("optional keys missing")
            << variant(kMe, {"workspace_id", "person_id", "is_admin", "pending_agreements"}) << true
            << minimal;
        QTest::newRow("optional keys null") << variant(kMe, {},
                                                       {{"workspace_id", QJsonValue()},
                                                        {"person_id", QJsonValue()},
                                                        {"is_admin", QJsonValue()},
                                                        {"pending_agreements", QJsonValue()}})
                                            << true << minimal;
        QTest::newRow("camelCase keys")
            << variant(kMe, {"user_id", "workspace_id"}, {{"userId", "usr_1"}, {"workspaceId", "ws_1"}})
            << true << full;
        QTest::newRow("no workspaces")
            << variant(kMe, {}, {{"workspaces", QJsonArray{}}}) << true << noWorkspaces;
        QTest::newRow("user fields null or missing")
            << variant(kMe, {}, {{"user", QJsonObject{{"name", QJsonValue()}}}}) << true << bareUser;
        // Required keys: workspaces and user must exist, user_id must not be null, and every
        // workspace and agreement must carry all of its own fields.
        QTest::newRow("workspaces missing") << variant(kMe, {"workspaces"}) << false << Me{};
        QTest::newRow("user missing") << variant(kMe, {"user"}) << false << Me{};
        QTest::newRow("user_id null") << variant(kMe, {}, {{"user_id", QJsonValue()}}) << false << Me{};
        QTest::newRow("workspace without role")
            << variant(kMe, {},
                       {{"workspaces", QJsonArray{QJsonObject{{"id", "w"}, {"slug", "s"}, {"name", "n"}}}}})
            << false << Me{};
        QTest::newRow("is_admin as text") << variant(kMe, {}, {{"is_admin", "true"}}) << false << Me{};
        QTest::newRow("agreement without version")
            << variant(kMe, {}, {{"pending_agreements", QJsonArray{QJsonObject{{"kind", "terms"}}}}}) << false
            << Me{};
    }
    void me() {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(Me, expected);
        if (!ok) {
            QVERIFY_THROWS_EXCEPTION(DecodingError, sharedJSONDecoder().decode<Me>(json));
            return;
        }
        QCOMPARE(sharedJSONDecoder().decode<Me>(json), expected);
    }

    // Each row is one stored part. The has columns say whether input and output decode as present,
    // and the text columns give what displayText() returns.
    void storedToolPart_data() {
        QTest::addColumn<QByteArray>("part");
        QTest::addColumn<bool>("hasInput");
        QTest::addColumn<QString>("inputText");
        QTest::addColumn<bool>("hasOutput");
        QTest::addColumn<QString>("outputText");
        // Object input is pretty-printed with its keys sorted (b, a becomes a, b), a two-space
        // indent and the slash left unescaped. A number or boolean output is present but shows
        // empty text, while a string output shows as itself.
        QTest::newRow("object input sorted, slash kept; number output")
            << R"({"type":"tool","input":{"b":1,"a":"x/y"},"output":42})"_ba << true
            << "{\n  \"a\": \"x/y\",\n  \"b\": 1\n}" << true << "";
        QTest::newRow("boolean output") << R"({"type":"tool","output":true})"_ba << false << "" << true << "";
        QTest::newRow("string output")
            << R"({"type":"tool","output":"done"})"_ba << false << "" << true << "done";
        // A null at the top level counts as absent, but a null inside a list is kept and printed
        // as null.
        QTest::newRow("null input and output are absent")
            << R"({"type":"tool","input":null,"output":null})"_ba << false << "" << false << "";
        QTest::newRow("null inside a list")
            << R"({"type":"dynamic-tool","input":[null]})"_ba << true << "[\n  null\n]" << false << "";
    }
    void storedToolPart() {
        QFETCH(QByteArray, part);
        QFETCH(bool, hasInput);
        QFETCH(QString, inputText);
        QFETCH(bool, hasOutput);
        QFETCH(QString, outputText);
        // Each part is spliced into a one-message list, so every row decodes through the same
        // stored-message path.
        const auto messages = decodeStored(R"([{"id":"m1","role":"assistant","parts":[)" + part + "]}]");
        const StoredPart p = messages.at(0).parts.at(0);
        QCOMPARE(p.input.has_value(), hasInput);
        QCOMPARE(p.output.has_value(), hasOutput);
        if (hasInput) {
            QCOMPARE(p.input->displayText(), inputText);
        }
        if (hasOutput) {
            QCOMPARE(p.output->displayText(), outputText);
        }
    }

    // The first part's camelCase keys are read. The second part's snake_case keys are ignored
    // without error, leaving its tool fields empty. A null text is absent, and an empty parts list
    // is valid.
    void storedKeysAreSpelledExactly() {
        const auto messages = decodeStored(
            R"([{"id":"m1","role":"assistant","parts":[)"
            R"({"type":"dynamic-tool","toolName":"web_search","toolCallId":"call_1","text":null,"errorText":"no"},)"
            R"({"type":"tool","tool_name":"x","tool_call_id":"call_2","error_text":"no"}]},)"
            R"({"id":"m2","role":"user","parts":[]}])");
        QCOMPARE(messages.size(), 2);
        const StoredPart& camel = messages.at(0).parts.at(0);
        QCOMPARE(camel.toolName, std::optional<QString>("web_search"));
        QCOMPARE(camel.toolCallId, std::optional<QString>("call_1"));
        QVERIFY(!camel.text);
        QCOMPARE(camel.errorText, std::optional<QString>("no"));
        const StoredPart& snake = messages.at(0).parts.at(1);
        QVERIFY(!snake.toolName);
        QVERIFY(!snake.toolCallId);
        QVERIFY(!snake.errorText);
        QVERIFY(messages.at(1).parts.isEmpty());
    }

    // A stored message needs parts, every part needs a type, role and any text must be strings,
    // and the top level must be a list.
    void storedMessageFailures_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("parts missing") << R"([{"id":"m1","role":"user"}])"_ba;
        QTest::newRow("part without type") << R"([{"id":"m1","role":"user","parts":[{"text":"hi"}]}])"_ba;
        QTest::newRow("role a number") << R"([{"id":"m1","role":1,"parts":[]}])"_ba;
        QTest::newRow("text of the wrong type")
            << R"([{"id":"m1","role":"user","parts":[{"type":"text","text":5}]}])"_ba;
        QTest::newRow("an object, not a list") << R"({"id":"m1","role":"user","parts":[]})"_ba;
    }
    void storedMessageFailures() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeStored(json));
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
