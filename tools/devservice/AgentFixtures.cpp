/*
 * Builds the default agent-settings tree from literal data: model config, provider settings,
 * per-workspace models, skills, subagents, tool groups, integration statuses and a bundle
 * catalogue. agentState() merges it into DevState::extras["agent"]. Small builders give each
 * skill, subagent, tool and bundle its fixed set of keys. The route handlers then read and rewrite
 * the stored copy, so only agentFixtures() holds the untouched defaults.
 */
#include "devservice/AgentState.h"

#include <QJsonArray>

namespace quelm::dev {

namespace {

// Every skill carries the same five keys; the library routes match on id and rewrite enabled and
// updated_at.
QJsonObject skill(const QString& id, const QString& name, const QString& description, bool enabled,
                  const QString& updatedAt) {
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"description", description},
                       {"enabled", enabled},
                       {"updated_at", updatedAt}};
}

// Every subagent gets source "user", an empty mcp_server_names list and one fixed updated_at.
// tools holds plain names that are not checked against the tool groups.
QJsonObject subagent(const QString& id, const QString& name, const QString& description, bool enabled,
                     const QString& model, int maxTurns, const QJsonArray& tools) {
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"description", description},
                       {"enabled", enabled},
                       {"source", "user"},
                       {"model", model},
                       {"max_turns", maxTurns},
                       {"mcp_server_names", QJsonArray{}},
                       {"tools", tools},
                       {"updated_at", "2025-02-20T10:00:00Z"}};
}

// Tools default to available with source "builtin"; only the disconnected group passes false.
QJsonObject tool(const QString& name, const QString& description, bool available = true) {
    return QJsonObject{
        {"name", name}, {"description", description}, {"available", available}, {"source", "builtin"}};
}

// Twelve skills, eight enabled and four disabled, so lists show both states. Ids use the sk_
// prefix, which the PATCH and DELETE routes take as their last path segment.
QJsonArray skills() {
    return QJsonArray{
        skill("sk_pdf", "PDF reader", "Extracts text, tables and figures from PDF files you attach.", true,
              "2025-01-05T09:00:00Z"),
        skill("sk_sheets", "Spreadsheet analyst",
              "Reads CSV and spreadsheet files, then summarises and charts them.", true,
              "2025-01-12T14:30:00Z"),
        skill("sk_translate", "Translator",
              "Translates between Japanese, English and 30 other languages, keeping tone.", true,
              "2025-01-20T08:15:00Z"),
        skill("sk_minutes", "Meeting minutes", "Turns a transcript into decisions, owners and follow-ups.",
              false, "2025-02-01T11:00:00Z"),
        skill("sk_sql", "SQL helper", "Writes and explains SQL for Postgres, MySQL and BigQuery.", true,
              "2025-02-03T16:45:00Z"),
        skill("sk_release", "Release notes", "Drafts release notes from merged pull requests.", false,
              "2025-02-10T10:20:00Z"),
        skill("sk_brand", "Brand voice", "Rewrites copy in the company's house style.", true,
              "2025-02-11T09:05:00Z"),
        skill("sk_invoice", "Invoice checker",
              "Checks invoices against purchase orders and flags mismatches.", false, "2025-02-14T13:40:00Z"),
        skill("sk_slides", "Slide outline", "Builds a slide-by-slide outline with speaker notes.", true,
              "2025-02-18T15:10:00Z"),
        skill("sk_regex", "Regex explainer",
              "Explains regular expressions piece by piece and suggests tests.", true,
              "2025-02-21T12:00:00Z"),
        skill("sk_okr", "OKR coach", "Sharpens objectives and key results and spots vague ones.", false,
              "2025-02-25T09:30:00Z"),
        skill("sk_support", "Support replies",
              "Drafts polite answers to customer tickets with links to the docs.", true,
              "2025-03-01T17:00:00Z"),
    };
}

// Twelve subagents, also eight enabled and four disabled. Several have an empty tools list, and
// max_turns ranges from 4 to 20.
QJsonArray subagents() {
    return QJsonArray{
        subagent("sa_research", "Researcher", "Searches the web and summarises sources with citations.", true,
                 "claude-sonnet-4-6", 12, {"web_search", "web_fetch"}),
        subagent("sa_reviewer", "Code reviewer", "Reviews diffs for bugs, style and missing tests.", true,
                 "claude-opus-4-8", 8, {"github_read"}),
        subagent("sa_planner", "Trip planner", "Plans itineraries with trains, hotels and opening hours.",
                 false, "claude-haiku-4-5", 10, {"web_search", "maps"}),
        subagent("sa_analyst", "Data analyst", "Runs Python on uploaded data and explains the results.", true,
                 "claude-sonnet-4-6", 15, {"python"}),
        subagent("sa_recruiter", "Recruiting assistant", "Screens CVs against a role description.", false,
                 "claude-sonnet-4-6", 6, {}),
        subagent("sa_scheduler", "Scheduler", "Finds meeting slots across calendars and sends invitations.",
                 true, "claude-haiku-4-5", 5, {"calendar"}),
        subagent("sa_writer", "Long-form writer", "Drafts articles from an outline in several passes.", true,
                 "claude-opus-4-7", 20, {}),
        subagent("sa_triage", "Inbox triage", "Sorts the inbox into act, read and archive.", false,
                 "claude-haiku-4-5", 4, {"gmail"}),
        subagent("sa_legal", "Contract reader", "Highlights unusual clauses in contracts.", true,
                 "claude-opus-4-8", 8, {}),
        subagent("sa_sales", "Sales notes", "Summarises calls into CRM notes and next steps.", false,
                 "claude-sonnet-4-6", 6, {"hubspot"}),
        subagent("sa_ops", "On-call helper", "Reads alerts and suggests runbook steps.", true,
                 "claude-sonnet-4-6", 10, {"linear", "slack"}),
        subagent("sa_tutor", "Tutor", "Explains a topic step by step and checks understanding.", true,
                 "claude-haiku-4-5", 12, {}),
    };
}

// Each group carries key, label, available and its tools. Availability labels, a note and connect
// fields appear on only some groups, and the last group has an empty tool list, so a reader must
// treat those keys as optional.
QJsonObject tools() {
    return QJsonObject{
        {"groups",
         QJsonArray{
             QJsonObject{
                 {"key", "web"},
                 {"label", "Web"},
                 {"available", true},
                 {"tools", QJsonArray{tool("web_search", "Searches the web and returns the top results."),
                                      tool("web_fetch", "Fetches a page and returns its readable text.")}}},
             QJsonObject{
                 {"key", "files"},
                 {"label", "Files"},
                 {"available", true},
                 {"tools", QJsonArray{tool("read_file", "Reads a file attached to the conversation."),
                                      tool("python", "Runs Python in a sandbox with common data libraries; "
                                                     "results, tables and charts come back to the chat.")}}},
             QJsonObject{{"key", "google"},
                         {"label", "Google"},
                         {"available", true},
                         {"availability_label", "Connected"},
                         {"tools", QJsonArray{tool("gmail", "Searches and reads mail."),
                                              tool("calendar", "Reads and creates calendar events.")}}},
             QJsonObject{
                 {"key", "slack"},
                 {"label", "Slack"},
                 {"available", false},
                 {"availability_label", "Not connected"},
                 {"note", "Connect Slack in the web app."},
                 {"connect_href", "https://example.com/integrations/slack"},
                 {"connect_label", "Connect"},
                 {"tools", QJsonArray{tool("slack_search", "Searches messages in your workspace.", false),
                                      tool("slack_post", "Posts a message to a channel.", false)}}},
             QJsonObject{
                 {"key", "github"},
                 {"label", "GitHub"},
                 {"available", true},
                 {"availability_label", "Connected"},
                 {"tools", QJsonArray{tool("github_read", "Reads repositories, issues and pull requests.")}}},
             QJsonObject{{"key", "maps"}, {"label", "Maps"}, {"available", true}, {"tools", QJsonArray{}}},
         }},
    };
}

// Keyed by provider name, which matches the status route's path segment. Each value's fields
// differ by provider, and a disconnected entry may still carry fields, as the last one keeps an
// app id.
QJsonObject integrations() {
    // Linear, Chatwork, LINE and X have no status: the service answers 404 for them.
    return QJsonObject{
        {"google", QJsonObject{{"connected", true},
                               {"quelm_email", "ada@example.com"},
                               {"expires_at", "2026-12-31T00:00:00Z"},
                               {"expired", false}}},
        {"slack", QJsonObject{{"connected", false}}},
        {"notion",
         QJsonObject{{"connected", true}, {"workspace_id", "nt_1"}, {"workspace_name", "Acme Wiki"}}},
        {"github", QJsonObject{{"connected", true},
                               {"account_login", "ada-lovelace"},
                               {"account_type", "User"},
                               {"app_slug", "quelm-agent"},
                               {"installed_at", "2025-01-02T08:00:00Z"}}},
        {"hubspot", QJsonObject{{"connected", true}, {"hub_domain", "acme.hubspot.example"}}},
        {"lark", QJsonObject{{"connected", false}, {"app_id", "cli_9f2"}}},
    };
}

// Generates agents and skills numbered from 1, so "dev-tools" with 3 agents and 4 skills lists
// dev-tools-agent-1 to 3 and dev-tools-skill-1 to 4. A count of 0 gives an empty array. icon_key
// repeats the id.
QJsonObject bundle(const QString& id, const QString& version, const QString& name, const QString& tagline,
                   const QString& whatItDoes, int agents, int skills, bool installed) {
    QJsonArray agentList;
    for (int i = 1; i <= agents; ++i) {
        agentList.append(QJsonObject{{"slug", QStringLiteral("%1-agent-%2").arg(id).arg(i)},
                                     {"description", QStringLiteral("Agent %1 of %2").arg(i).arg(name)}});
    }
    QJsonArray skillList;
    for (int i = 1; i <= skills; ++i) {
        skillList.append(QJsonObject{{"slug", QStringLiteral("%1-skill-%2").arg(id).arg(i)},
                                     {"description", QStringLiteral("Skill %1 of %2").arg(i).arg(name)}});
    }
    QJsonObject entry{
        {"id", id},
        {"version", version},
        {"source", "quelm"},
        {"name", name},
        {"tagline", tagline},
        {"what_it_does", whatItDoes},
        {"icon_key", id},
        {"accent", "blue"},
        {"example_queries", QJsonArray{QStringLiteral("What can %1 do?").arg(name)}},
        {"resources", QJsonObject{{"agents", agentList}, {"skills", skillList}}},
        {"integrations", QJsonArray{}},
    };
    // The installed object is what marks a bundle as installed: the install route answers 409
    // while it is present, and the uninstall route removes it.
    if (installed) {
        entry.insert(
            "installed",
            QJsonObject{{"catalog_id", id}, {"enabled", true}, {"installed_at", "2025-02-02T10:00:00Z"}});
    }
    return entry;
}

// Six bundles, two of them (sales-kit and dev-tools) already installed, so both install and
// uninstall have a target from the start.
QJsonArray catalog() {
    return QJsonArray{
        bundle("sales-kit", "1.4.0", "Sales Kit", "Prospecting, call notes and follow-ups.",
               "Finds leads that match your ideal customer, prepares call briefs and turns call transcripts "
               "into "
               "CRM notes with next steps.",
               2, 3, true),
        bundle("hr-onboarding", "0.9.2", "HR Onboarding", "Welcome new hires without the checklists.",
               "Builds onboarding plans, answers policy questions from your handbook and reminds managers of "
               "first-week tasks.",
               1, 2, false),
        bundle(
            "dev-tools", "2.1.0", "Developer Tools", "Reviews, release notes and on-call help.",
            "Reviews pull requests, drafts release notes from merged changes, and walks the on-call engineer "
            "through runbooks when an alert fires.",
            3, 4, true),
        bundle("finance-close", "1.0.0", "Month-end Close", "Reconcile, accrue and report.",
               "Matches bank lines to the ledger, proposes accruals and drafts the month-end commentary for "
               "management.",
               1, 3, false),
        bundle(
            "research-desk", "0.5.1", "Research Desk", "Sources, summaries and citations.",
            "Searches the web and your files, compares sources and writes summaries with citations you can "
            "check.",
            2, 1, false),
        bundle("support-desk", "1.2.3", "Support Desk", "Faster, kinder ticket replies.",
               "Suggests replies to customer tickets in your brand voice, links the right help articles and "
               "spots tickets that need a human.",
               0, 2, false),
    };
}

} // namespace

// Returns a new tree on each call. The workspace_models keys match the slugs of the admin
// fixtures' first two workspaces, and only slugs stored there are accepted by the model PATCH
// route.
QJsonObject agentFixtures() {
    return QJsonObject{
        {"config", QJsonObject{{"model", "claude-opus-4-8"},
                               {"max_tokens", 32000},
                               {"max_tool_rounds", 25},
                               {"tool_count", 9},
                               {"tools", QJsonArray{QJsonObject{{"name", "web_search"},
                                                                {"description", "Searches the web."}}}}}},
        {"settings", QJsonObject{{"provider", "claude"}}},
        {"workspace_models", QJsonObject{{"acme", "claude-opus-4-8"}, {"side-project", "claude-sonnet-4-6"}}},
        {"skills", skills()},
        {"subagents", subagents()},
        {"tools", tools()},
        {"integrations", integrations()},
        {"catalog", catalog()},
    };
}

// The merge is shallow: a top-level key that is already present is kept whole, even if its object
// lacks keys the defaults have, so an edited catalogue or settings object stays as stored. The
// full default tree is rebuilt on every call, whether or not any key is missing. The reference
// points into the state, so writes through it persist.
QJsonObject& agentState(DevState& state) {
    QJsonObject& agent = state.extras["agent"];
    const QJsonObject fixtures = agentFixtures();
    for (auto it = fixtures.begin(); it != fixtures.end(); ++it) {
        if (!agent.contains(it.key())) {
            agent.insert(it.key(), it.value());
        }
    }
    return agent;
}

} // namespace quelm::dev
