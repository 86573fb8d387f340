// Decoding of the administration console's answers: required and optional fields, strict
// types at every level, keys in either spelling, and the identity of usage rows.

#include "service/records/AdminOverview.h"
#include "stores/admin/AdminUser.h"
#include "stores/admin/AdminWorkspace.h"
#include "stores/admin/AdminWorkspaceDetail.h"
#include "stores/admin/CatalogEntry.h"
#include "service/json/JSONDecoder.h"

#include <QTest>

#include <functional>

using namespace quelm;

namespace {

// A complete overview answer, used whole and as a base for variants made with replace(). Each
// replaced text must match this literal exactly, or the variant equals the original and its row
// tests nothing. It carries an unknown "extra" object and a null display_name, and spells the
// trend keys in camel case with digits.
const QString kOverview =
    R"({"totals":{"users":3,"workspaces":2,"memberships":4,"workspaces_with_quelm":1},
"trend":{"usersLast7d":1,"usersLast30d":2,"workspacesLast7d":0,"workspacesLast30d":1},
"recent_users":[{"id":"u1","email":"a@example.com","display_name":null,"extra":{"x":1}}],
"recent_workspaces":[{"id":"w1","slug":"acme","name":"Acme","member_count":2}]})";

// The %1 after members lets a row append optional top-level keys with a leading comma; arg("")
// leaves the bare answer with only workspace and members.
const QString kDetail = R"({"workspace":{"id":"w1","slug":"acme","name":"Acme","unknown":true},
"members":[{"user_id":"u1","email":"a@example.com","role":"owner"}]%1})";

// Built like kDetail: arg("") gives an entry without example_queries or source, and that entry
// still decodes.
const QString kEntry = R"({"id":"b1","version":"1.0","name":"B","tagline":"t","what_it_does":"w"%1})";

// Whether the body decodes as T.
template <typename T> bool decodes(const QString& body) {
    // The decoded value is discarded; only whether DecodingError is thrown counts. Any other
    // exception leaves this function and fails the test instead of yielding false.
    try {
        (void)sharedJSONDecoder().decode<T>(body.toUtf8());
        return true;
    } catch (const DecodingError&) {
        return false;
    }
}

using Check = std::function<bool(const QString&)>;

} // namespace

// Registers Check with the meta-type system so it can be a QTest column and be read back by
// QFETCH.
Q_DECLARE_METATYPE(Check)

class TestAdminRecords : public QObject {
    Q_OBJECT
private slots:
    // Each answer as a whole: decodes or fails, never partly.
    void wholeAnswers_data() {
        QTest::addColumn<Check>("check");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("ok");
        // Each Check holds one instantiation of decodes, so a single table covers five answer
        // types.
        const Check overview = decodes<AdminOverview>;
        const Check detail = decodes<AdminWorkspaceDetail>;
        const Check users = decodes<AdminUsersResponse>;
        const Check workspaces = decodes<AdminWorkspacesResponse>;
        const Check catalog = decodes<AdminCatalogResponse>;

        QTest::newRow("overview, unknown keys at every level") << overview << kOverview << true;
        // Removing the only recent user's email fails the whole overview rather than dropping that
        // user. So email is required, while display_name may be null.
        QTest::newRow("overview, a recent user without email")
            << overview << QString(kOverview).replace(R"("email":"a@example.com",)", "") << false;
        // trend is required even when every other key is present and the lists are empty.
        QTest::newRow("overview without trend")
            << overview << R"({"totals":{"users":0,"workspaces":0,"memberships":0,"workspaces_with_quelm":0},
                   "recent_users":[],"recent_workspaces":[]})"
            << false;
        // A count sent as the string "2" is not coerced to an integer.
        QTest::newRow("overview, member count as text")
            << overview << QString(kOverview).replace(R"("member_count":2)", R"("member_count":"2")")
            << false;
        // An integer field given 3.5 is refused, not truncated to 3.
        QTest::newRow("overview, total as a fraction")
            << overview << QString(kOverview).replace(R"("users":3)", R"("users":3.5)") << false;

        // A null usage_summary is taken like an absent one, and the other usage keys may be left
        // out entirely.
        QTest::newRow("detail, null summary and no usage keys")
            << detail << kDetail.arg(R"(,"usage_summary":null)") << true;
        QTest::newRow("detail, empty members")
            << detail << R"({"workspace":{"id":"w","slug":"s","name":"n"},"members":[]})" << true;
        // An empty members list decodes but a missing one does not: the key is required, while its
        // contents may be empty.
        QTest::newRow("detail without members")
            << detail << R"({"workspace":{"id":"w","slug":"s","name":"n"}})" << false;
        QTest::newRow("detail, workspace without slug")
            << detail << R"({"workspace":{"id":"w","name":"n"},"members":[]})" << false;
        // Once usage_by_source is present, each row must carry cost_usd; an optional list does not
        // make its rows' fields optional.
        QTest::newRow("detail, a usage row without cost")
            << detail
            << kDetail.arg(
                   R"(,"usage_by_source":[{"source":"a","model":"m","input_tokens":1,"output_tokens":2,
                              "calls":1}])")
            << false;
        QTest::newRow("detail, savings as text")
            << detail << kDetail.arg(R"(,"cache_savings_usd":"1.5")") << false;

        QTest::newRow("users, empty") << users << R"({"users":[]})" << true;
        QTest::newRow("users, missing list") << users << R"({})" << false;
        // A null workspace_count fails, because null passes only where the field is optional.
        QTest::newRow("users, null count")
            << users << R"({"users":[{"id":"u","email":"e","workspace_count":null}]})" << false;
        QTest::newRow("workspaces, one without name")
            << workspaces << R"({"workspaces":[{"id":"w","slug":"s","member_count":0}]})" << false;
        QTest::newRow("catalog, optional fields missing")
            << catalog << R"({"entries":[)" + kEntry.arg("") + "]}" << true;
        // example_queries must be a list when present; a plain string is refused.
        QTest::newRow("catalog, example queries not a list")
            << catalog << R"({"entries":[)" + kEntry.arg(R"(,"example_queries":"q")") + "]}" << false;
        QTest::newRow("catalog, entry without tagline")
            << catalog << R"({"entries":[{"id":"b","version":"1","name":"B","what_it_does":"w"}]})" << false;
    }
    void wholeAnswers() {
        QFETCH(Check, check);
        QFETCH(QString, body);
        QFETCH(bool, ok);
        QCOMPARE(check(body), ok);
    }

    void overviewFields() {
        const auto o = sharedJSONDecoder().decode<AdminOverview>(kOverview.toUtf8());
        // The answer's workspaces_with_quelm key fills workspacesWithQuelm.
        QCOMPARE(o.totals.workspacesWithQuelm, 1);
        // The trend keys hold digits; the field's own spelling fills them.
        QCOMPARE(o.trend.usersLast7d, 1);
        QCOMPARE(o.trend.usersLast30d, 2);
        QCOMPARE(o.trend.workspacesLast30d, 1);
        QCOMPARE(o.recentUsers.size(), 1);
        // The null display_name decodes to nullopt, and the unknown "extra" object beside it is
        // ignored.
        QCOMPARE(o.recentUsers[0].displayName, std::nullopt);
        QCOMPARE(o.recentWorkspaces[0].memberCount, 2);
        // created_at is absent from the fixture, so the optional field stays empty rather than
        // failing.
        QCOMPARE(o.recentWorkspaces[0].createdAt, std::nullopt);

        const QString snake = R"({"users_last_7d":5,"users_last_30d":6,"workspaces_last_7d":7,
                                  "workspaces_last_30d":8})";
        // Decodes the trend through a reader set to convert from snake case, so users_last_7d
        // reaches usersLast7d. The trend thus accepts both spellings: the camel form in kOverview
        // and this snake form.
        const auto t = AdminTrend::decode(
            JSONReader(JSONDecoder::parseObject(snake.toUtf8()), JsonKeyStrategy::ConvertFromSnakeCase));
        QCOMPARE(t.usersLast7d, 5);
        QCOMPARE(t.workspacesLast30d, 8);
    }

    void detailFields() {
        const auto bare = sharedJSONDecoder().decode<AdminWorkspaceDetail>(
            kDetail.arg(R"(,"usage_summary":null)").toUtf8());
        // With usage_summary null and the other three keys absent, every optional usage field is
        // empty.
        QVERIFY(!bare.usageSummary && !bare.usageBySource && !bare.userMessages && !bare.cacheSavingsUsd);
        QCOMPARE(bare.workspace.slug, QStringLiteral("acme"));
        // A member's identity is its user_id, here "u1".
        QCOMPARE(bare.members[0].id(), QStringLiteral("u1"));
        QCOMPARE(bare.members[0].displayName, std::nullopt);

        // The two usage rows are built to collide: source "a|b" with model "c", and source "a"
        // with model "b|c", both join to "a|b|c".
        const auto full = sharedJSONDecoder().decode<AdminWorkspaceDetail>(
            kDetail
                .arg(R"(,"usage_summary":{"total_input":1,"total_output":2,"total_cache_creation":3,
                       "total_cache_read":4,"total_calls":5,"total_cost_usd":12.5},
                       "usage_by_source":[{"source":"a|b","model":"c","input_tokens":1,"output_tokens":2,
                       "cost_usd":0.5,"calls":1},{"source":"a","model":"b|c","input_tokens":1,"output_tokens":2,
                       "cache_read_tokens":9,"cost_usd":0,"calls":1}],"user_messages":7,"cache_savings_usd":3)")
                .toUtf8());
        QCOMPARE(full.usageSummary->totalCostUsd, 12.5);
        QCOMPARE(full.usageSummary->totalCacheRead, 4);
        QCOMPARE(full.userMessages, std::optional<qint64>(7));
        // cache_savings_usd is written as the integer 3 and still decodes into the optional
        // double.
        QCOMPARE(full.cacheSavingsUsd, std::optional<double>(3));
        // The identity joins without escaping, so these two rows share one.
        QCOMPARE(full.usageBySource->at(0).id(), QStringLiteral("a|b|c"));
        QCOMPARE(full.usageBySource->at(1).id(), QStringLiteral("a|b|c"));
        // Only the second row has cache_read_tokens; absent token counts stay nullopt row by row.
        QCOMPARE(full.usageBySource->at(1).cacheReadTokens, std::optional<qint64>(9));
        QCOMPARE(full.usageBySource->at(1).cacheCreationTokens, std::nullopt);
    }

    void catalogExampleQueries() {
        const auto missing = sharedJSONDecoder().decode<AdminCatalogResponse>(
            (R"({"entries":[)" + kEntry.arg("") + "]}").toUtf8());
        // With example_queries absent the field is nullopt, and source is optional in the same
        // way.
        QCOMPARE(missing.entries[0].exampleQueries, std::nullopt);
        QCOMPARE(missing.entries[0].source, std::nullopt);
        const auto empty = sharedJSONDecoder().decode<AdminCatalogResponse>(
            (R"({"entries":[)" + kEntry.arg(R"(,"example_queries":[])") + "]}").toUtf8());
        // An empty array gives an engaged optional holding an empty list, which stays distinct
        // from an absent key.
        QCOMPARE(empty.entries[0].exampleQueries, std::optional<QList<QString>>(QList<QString>()));
    }
};

QTEST_GUILESS_MAIN(TestAdminRecords)
#include "tst_adminrecords.moc"
