/*
 * Checks the JSON rules of the agent-settings records, the encoding of the enable patch, and the
 * lookup tables for integration providers and model options. A data-driven pair of slots runs each
 * body through a Decode built by as<T>() or asList<T>(), so single records and bare arrays share
 * one table, and each row states only whether the whole answer is accepted. Other slots decode
 * known bodies and read back fields, counts and optionals. The rest check that provider raw values
 * round-trip and keep their list order, and that selection keys lead to option labels. Every case
 * goes through the shared sharedJSONDecoder and sharedJSONEncoder instances.
 */
#include "stores/agentsettings/AgentConfig.h"
#include "stores/agentsettings/AppSettings.h"
#include "stores/agentsettings/IntegrationProvider.h"
#include "stores/agentsettings/IntegrationStatus.h"
#include "stores/agentsettings/LibraryEnabledPatch.h"
#include "stores/agentsettings/LibrarySkill.h"
#include "stores/agentsettings/LibrarySubagent.h"
#include "stores/agentsettings/MarketplaceItem.h"
#include "stores/agentsettings/ModelOption.h"
#include "stores/agentsettings/QuelmToolCatalog.h"
#include "service/json/JSONDecoder.h"
#include "service/json/JSONEncoder.h"

#include <QTest>

#include <functional>

using namespace quelm;

namespace {

// Decodes a body as the given answer; false when the whole answer is refused.
using Decode = std::function<bool(const QByteArray&)>;

// Wraps decode<T> so the decoded value is thrown away and only success or a DecodingError is left;
// any other exception type leaves the lambda and fails the test rather than counting as a refusal.
template <typename T> Decode as() {
    return [](const QByteArray& body) {
        try {
            (void)sharedJSONDecoder().decode<T>(body);
            return true;
        } catch (const DecodingError&) {
            return false;
        }
    };
}

// Same as as<T>, but through decodeList<T> for answers whose top level is a JSON array; the row
// "skills as an object" shows that an object at the top level is refused.
template <typename T> Decode asList() {
    return [](const QByteArray& body) {
        try {
            (void)sharedJSONDecoder().decodeList<T>(body);
            return true;
        } catch (const DecodingError&) {
            return false;
        }
    };
}

// The closing brace is left off on purpose, so rows can append more fields such as updated_at
// before they close the object themselves.
const QByteArray kSkill = R"({"id":"s1","name":"PDF","description":"Reads PDFs","enabled":true)";
// Holds only the bundle's required fields, without braces, so rows wrap it in an object and append
// optional keys after it.
const QByteArray kBundle =
    R"("id":"b1","version":"1.0","name":"Kit","tagline":"One line","what_it_does":"Longer")";

} // namespace

// Lets the std::function alias travel through QTest data columns; addColumn<Decode> and QFETCH
// need the type registered.
Q_DECLARE_METATYPE(Decode)

class TestAgentRecords : public QObject {
    Q_OBJECT
private slots:
    // Strictness: a missing or null required field, or a value of another type, anywhere in the
    // answer refuses all of it; optional fields may be missing or null.
    void decoding_data() {
        QTest::addColumn<Decode>("decode");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");

        QTest::newRow("config with only model")
            << as<AgentConfig>() << QByteArray(R"({"model":"m"})") << true;
        // The model is required: other valid fields do not make up for its absence.
        QTest::newRow("config without model")
            << as<AgentConfig>() << QByteArray(R"({"max_tokens":3})") << false;
        // Strictness reaches into nested arrays: one tool without a description refuses the whole
        // configuration.
        QTest::newRow("config tool without description")
            << as<AgentConfig>() << QByteArray(R"({"model":"m","tools":[{"name":"t"}]})") << false;
        // Numbers are never read from strings, so "3" is refused where an integer is expected.
        QTest::newRow("config max tokens as text")
            << as<AgentConfig>() << QByteArray(R"({"model":"m","max_tokens":"3"})") << false;
        // A null optional field decodes, while the next row shows that a null required field is
        // refused.
        QTest::newRow("settings null provider")
            << as<AppSettings>() << QByteArray(R"({"model":"m","provider":null})") << true;
        QTest::newRow("settings null model") << as<AppSettings>() << QByteArray(R"({"model":null})") << false;

        QTest::newRow("skills bare array")
            << asList<LibrarySkill>() << QByteArray("[" + kSkill + "}]") << true;
        QTest::newRow("skills null updated_at")
            << asList<LibrarySkill>() << QByteArray("[" + kSkill + R"(,"updated_at":null}])") << true;
        QTest::newRow("skills as an object")
            << asList<LibrarySkill>() << QByteArray(R"({"skills":[]})") << false;
        // The first element is valid and the second lacks enabled; the whole list is refused, so
        // no partial list comes back.
        QTest::newRow("second skill without enabled")
            << asList<LibrarySkill>()
            << QByteArray("[" + kSkill + R"(},{"id":"s2","name":"n","description":"d"}])") << false;
        // A boolean field does not accept 1, even though it is a JSON number.
        QTest::newRow("skill enabled as 1")
            << asList<LibrarySkill>()
            << QByteArray(R"([{"id":"s","name":"n","description":"d","enabled":1}])") << false;
        QTest::newRow("subagent with every field")
            << asList<LibrarySubagent>()
            << QByteArray(
                   R"([{"id":"a","name":"n","description":"d","enabled":false,"source":"user",)"
                   R"("model":"m","max_turns":4,"mcp_server_names":["x"],"tools":[],"updated_at":"t"}])")
            << true;
        // Integer fields refuse a fractional number such as 1.5 instead of rounding it.
        QTest::newRow("subagent max turns as fraction")
            << asList<LibrarySubagent>()
            << QByteArray(R"([{"id":"a","name":"n","description":"d","enabled":false,"max_turns":1.5}])")
            << false;

        // A required array may be empty; the next row shows that leaving it out is refused.
        QTest::newRow("tool group with empty tools")
            << as<QuelmToolCatalog>()
            << QByteArray(R"({"groups":[{"key":"k","label":"L","available":true,"tools":[]}]})") << true;
        QTest::newRow("tool group without tools")
            << as<QuelmToolCatalog>()
            << QByteArray(R"({"groups":[{"key":"k","label":"L","available":true}]})") << false;
        // The same type check applies to tools nested two levels down inside a group.
        QTest::newRow("tool available as 0")
            << as<QuelmToolCatalog>()
            << QByteArray(R"({"groups":[{"key":"k","label":"L","available":true,)"
                          R"("tools":[{"name":"t","description":"d","available":0}]}]})")
            << false;

        QTest::newRow("status only connected")
            << as<IntegrationStatus>() << QByteArray(R"({"connected":false})") << true;
        QTest::newRow("status without connected")
            << as<IntegrationStatus>() << QByteArray(R"({"account_login":"ada"})") << false;
        QTest::newRow("status expired as text")
            << as<IntegrationStatus>() << QByteArray(R"({"connected":true,"expired":"no"})") << false;

        QTest::newRow("empty catalogue")
            << as<MarketplaceCatalog>() << QByteArray(R"({"entries":[]})") << true;
        // An empty object lacks the required entries array and is refused.
        QTest::newRow("catalogue without entries") << as<MarketplaceCatalog>() << QByteArray("{}") << false;
        QTest::newRow("bundle with required fields only")
            << as<MarketplaceCatalog>() << QByteArray(R"({"entries":[{)" + kBundle + "}]}") << true;
        QTest::newRow("bundle without tagline")
            << as<MarketplaceCatalog>()
            << QByteArray(R"({"entries":[{"id":"b","version":"1","name":"n","what_it_does":"w"}]})") << false;
        // An installed object must carry enabled when it is present, while installed:null in the
        // next row is accepted.
        QTest::newRow("installed without enabled")
            << as<MarketplaceCatalog>() << QByteArray(R"({"entries":[{)" + kBundle + R"(,"installed":{}}]})")
            << false;
        QTest::newRow("installed null")
            << as<MarketplaceCatalog>()
            << QByteArray(R"({"entries":[{)" + kBundle + R"(,"installed":null}]})") << true;
        // Integration states inside a bundle need their connected flag just as IntegrationStatus
        // does.
        QTest::newRow("integration state without connected")
            << as<MarketplaceCatalog>()
            << QByteArray(R"({"entries":[{)" + kBundle + R"(,"integrations":[{"id":"g","label":"G"}]}]})")
            << false;
        QTest::newRow("agent without description")
            << as<MarketplaceCatalog>()
            << QByteArray(R"({"entries":[{)" + kBundle + R"(,"resources":{"agents":[{"slug":"a"}]}}]})")
            << false;
    }

    // Each row from decoding_data is checked only for accept or refuse, never for the decoded
    // content.
    void decoding() {
        QFETCH(Decode, decode);
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        QCOMPARE(decode(body), decodes);
    }

    // snake_case keys such as codex_model and hub_domain fill the camelCase members; team_name is
    // not sent, so teamName comes back as nullopt.
    void fieldsComeFromSnakeCaseKeys() {
        const auto settings = sharedJSONDecoder().decode<AppSettings>(
            R"({"model":"m","provider":"codex","codex_model":"fugu"})");
        QCOMPARE(settings.codexModel, QStringLiteral("fugu"));
        const auto status = sharedJSONDecoder().decode<IntegrationStatus>(
            R"({"connected":true,"quelm_email":"a@b.c","hub_domain":"h"})");
        QCOMPARE(status.quelmEmail, QStringLiteral("a@b.c"));
        QCOMPARE(status.hubDomain, QStringLiteral("h"));
        QCOMPARE(status.teamName, std::nullopt);
    }

    // Two entries: the first has an installed object and two agents, the second has an empty
    // resources object.
    void bundleCountsAndInstalledState() {
        const auto catalog = sharedJSONDecoder().decode<MarketplaceCatalog>(
            R"({"entries":[{)" + kBundle +
            R"(,"installed":{"enabled":false},"resources":{"agents":[)"
            R"({"slug":"a","description":"d","max_turns":12},{"slug":"b","description":"d"}]}},{)" +
            kBundle + R"(,"resources":{}}]})");
        const MarketplaceItem& first = catalog.entries.at(0);
        // The first entry counts as installed even though installed.enabled is false, because only
        // the presence of installed is tested.
        QVERIFY(first.isInstalled());
        QCOMPARE(first.installed->catalogId, std::nullopt);
        // The two agents in resources.agents give agentCount 2, and skillCount is 0 with no skills
        // key.
        QCOMPARE(first.agentCount(), 2);
        QCOMPARE(first.skillCount(), 0);
        QCOMPARE(first.resources->agents->at(0).maxTurns, 12);
        QCOMPARE(first.resources->agents->at(0).model, std::nullopt);
        const MarketplaceItem& second = catalog.entries.at(1);
        QVERIFY(!second.isInstalled());
        QCOMPARE(second.agentCount(), 0);
        // resources:{} decodes as a present resources object whose agents is nullopt; agentCount
        // still reports 0 for it.
        QCOMPARE(second.resources->agents, std::nullopt);
    }

    // A patch encodes to exactly one key holding the boolean, for both true and false.
    void enabledPatchIsOneBooleanKey() {
        QCOMPARE(sharedJSONEncoder().encodeRecord(LibraryEnabledPatch{true}),
                 QByteArray(R"({"enabled":true})"));
        QCOMPARE(sharedJSONEncoder().encodeRecord(LibraryEnabledPatch{false}),
                 QByteArray(R"({"enabled":false})"));
    }

    // Only exact raw values are known: a display name, an upper-case raw value or the empty string
    // give nullopt.
    void providersOnlyFromRawValues_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("known");
        QTest::newRow("github") << "github" << true;
        QTest::newRow("x") << "x" << true;
        QTest::newRow("display name") << "GitHub" << false;
        QTest::newRow("upper case") << "SLACK" << false;
        QTest::newRow("empty") << "" << false;
    }

    // When a provider is found, rawValue gives back exactly the text it was parsed from.
    void providersOnlyFromRawValues() {
        QFETCH(QString, text);
        QFETCH(bool, known);
        const auto provider = integrationProviderFromRawValue(text);
        QCOMPARE(provider.has_value(), known);
        if (provider) {
            QCOMPARE(rawValue(*provider), text);
        }
    }

    // allIntegrationProviders must list raw values in this exact order; the settings store test
    // builds its expected request log from the same order.
    void providersInListOrder() {
        QStringList raw;
        for (const auto p : allIntegrationProviders()) {
            raw << rawValue(p);
        }
        QCOMPARE(raw, QStringList({"google", "slack", "linear", "notion", "github", "chatwork", "hubspot",
                                   "line", "lark", "x"}));
        QCOMPARE(displayName(IntegrationProvider::Line), QStringLiteral("LINE"));
        QCOMPARE(symbolName(IntegrationProvider::Github),
                 QStringLiteral("chevron.left.forwardslash.chevron.right"));
    }

    // A selection key is the engine and an id joined by a colon, and option(key) looks up its
    // label.
    void selectionKeys_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QVariant>("provider");
        QTest::addColumn<QVariant>("codexModel");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label"); // empty: no option has the key

        // An invalid QVariant turns into std::nullopt through the text lambda in selectionKeys.
        const QVariant none;
        QTest::newRow("no provider") << "claude-opus-4-8" << none << none << "claude:claude-opus-4-8"
                                     << "Claude Opus 4.8";
        // With the codex provider but no codex model, the key uses the fixed codex id shown here
        // and ignores the model argument.
        QTest::newRow("codex without codex model")
            << "claude-opus-4-8" << QVariant("codex") << none << "codex:gpt-5.5"
            << "GPT-5.5";
        QTest::newRow("codex with codex model")
            << "x" << QVariant("codex") << QVariant("fugu") << "codex:fugu"
            << "Sakana Fugu";
        // The provider is matched case-sensitively: "Codex" is not treated as codex, so the key
        // falls back to claude and the model, and codexModel is ignored.
        QTest::newRow("provider in other case")
            << "glm-5.2" << QVariant("Codex") << QVariant("fugu") << "claude:glm-5.2"
            << "GLM 5.2";
        // A bracketed suffix stays part of the id and is its own table entry with its own label.
        QTest::newRow("bracketed id") << "glm-5.2[1m]" << QVariant("claude") << none << "claude:glm-5.2[1m]"
                                      << "GLM 5.2 (1M)";
        // A codex id under the claude engine still yields a key, but no option has that key, so
        // the label is empty.
        QTest::newRow("codex id under claude") << "gpt-5.5" << QVariant("claude") << none << "claude:gpt-5.5"
                                               << "";
        QTest::newRow("unknown model") << "claude-next" << none << none << "claude:claude-next"
                                       << "";
    }

    void selectionKeys() {
        QFETCH(QString, model);
        QFETCH(QVariant, provider);
        QFETCH(QVariant, codexModel);
        QFETCH(QString, key);
        QFETCH(QString, label);
        // Maps an invalid QVariant to nullopt and any other value to its string, matching
        // selectionKey's optional parameters.
        const auto text = [](const QVariant& v) {
            return v.isValid() ? std::optional(v.toString()) : std::nullopt;
        };
        QCOMPARE(ModelOption::selectionKey(model, text(provider), text(codexModel)), key);
        const auto option = ModelOption::option(key);
        // An empty label is expected exactly when option(key) finds no entry.
        QCOMPARE(option ? option->label : QString(), label);
    }

    // The table has 13 entries; the first 9 use the claude engine and the rest codex. all()
    // returns the same object on every call, as the address comparison shows.
    void optionTable() {
        const auto& all = ModelOption::all();
        QCOMPARE(all.size(), 13);
        QCOMPARE(&all, &ModelOption::all());
        for (int i = 0; i < all.size(); ++i) {
            QCOMPARE(all.at(i).engine, i < 9 ? ModelOption::Engine::claude : ModelOption::Engine::codex);
        }
        // An empty key finds no option.
        QCOMPARE(ModelOption::option(QString()), std::nullopt);
        // Engine raw values are matched case-sensitively, so "Claude" is unknown.
        QCOMPARE(ModelOption::engineFromRawValue(QStringLiteral("Claude")), std::nullopt);
    }
};

// Runs the tests under QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestAgentRecords)
#include "tst_agentrecords.moc"
