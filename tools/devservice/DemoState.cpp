/*
 * Fills a DevState with the demo's data: the signed-in identity with its two workspaces, and
 * conversations whose messages are JSON arrays of typed parts. Small helpers build a text part, a
 * message, and a DevConversation from its fields. loadDemoState sets the identity and appends five
 * conversations with fixed ids and timestamps. addDemoHistory appends ten more, dated back from a
 * given time. Both only append to state.conversations, so a second call adds the same ids again.
 */
#include "devservice/DevService.h"

#include <QDateTime>
#include <QJsonArray>

namespace quelm::dev {

namespace {

// A message part is an object told apart by its "type"; a text part carries its string under
// "text".
QJsonObject text(const QString& value) {
    return QJsonObject{{"type", "text"}, {"text", value}};
}

// The parts are kept in the order given, as the client shows them.
QJsonObject message(const QString& id, const QString& role, const QJsonArray& parts) {
    return QJsonObject{{"id", id}, {"role", role}, {"parts", parts}};
}

// A nullopt title or summary leaves that field unset. The demo uses this for conversations with no
// title, with no summary, or with neither. The messages array is taken by value and moved in.
DevConversation conversation(const QString& id, std::optional<QString> title, std::optional<QString> summary,
                             const QString& createdAt, QJsonArray messages) {
    DevConversation c;
    c.id = id;
    c.title = std::move(title);
    c.summary = std::move(summary);
    c.createdAt = createdAt;
    c.messages = std::move(messages);
    return c;
}

} // namespace

// Assigns state.me outright but only appends to state.conversations, so earlier conversations in
// `state` stay.
void loadDemoState(DevState& state) {
    QJsonArray workspaces{
        QJsonObject{{"id", "ws_1"}, {"slug", "acme"}, {"name", "Acme"}, {"role", "owner"}},
        QJsonObject{{"id", "ws_2"}, {"slug", "side-project"}, {"name", "Side Project"}, {"role", "member"}},
    };
    // "workspace_id" names "ws_1", the first entry of "workspaces", where the user's role is
    // "owner". "image" is an explicit JSON null rather than a missing key.
    state.me = QJsonObject{
        {"user_id", "usr_1"},
        {"person_id", "per_1"},
        {"workspace_id", "ws_1"},
        {"workspaces", workspaces},
        {"user",
         QJsonObject{{"name", "Ada Lovelace"}, {"email", "ada@example.com"}, {"image", QJsonValue()}}},
    };

    // Listed newest first by created_at; stored here in no particular order on purpose.
    state.conversations.push_back(conversation(
        "c0d1e2f3-0001-4a5b-9c6d-7e8f90a1b2c3", QStringLiteral("Quarterly report outline"),
        QStringLiteral("Structure for the Q3 report with revenue and hiring sections"),
        "2025-03-10T08:15:00Z",
        QJsonArray{
            message("m-101", "user", {text("Draft an outline for the Q3 report: revenue, hiring, risks.")}),
            message("m-102", "assistant",
                    {text("## Q3 report\n\n1. **Revenue** – growth by region\n2. **Hiring** – open roles and "
                          "offers\n3. **Risks** – supply and currency\n\nWant me to expand any section?")}),
        }));
    // The assistant message holds two parts in order: a "dynamic-tool" part with its input, its
    // output and the state "output-available", then the text answer drawn from that output.
    state.conversations.push_back(conversation(
        "c0d1e2f3-0002-4a5b-9c6d-7e8f90a1b2c3", QStringLiteral("Weather in Lisbon"),
        QStringLiteral("Checked the weekend forecast for a trip"), "2025-03-12T17:42:10Z",
        QJsonArray{
            message("m-201", "user", {text("What's the weather in Lisbon this weekend?")}),
            message(
                "m-202", "assistant",
                {
                    QJsonObject{
                        {"type", "dynamic-tool"},
                        {"toolName", "web_search"},
                        {"toolCallId", "call_7f3a"},
                        {"state", "output-available"},
                        {"input",
                         QJsonObject{{"query", "Lisbon weather forecast weekend"}, {"max_results", 3}}},
                        {"output",
                         QJsonObject{{"results", QJsonArray{QJsonObject{
                                                     {"title", "Lisbon forecast"},
                                                     {"url", "https://weather.example/lisbon"},
                                                     {"summary", "Sunny, 19°C on Saturday; light rain "
                                                                 "on Sunday, 16°C"},
                                                 }}}}},
                    },
                    text("Saturday looks sunny at around 19 °C; Sunday brings light rain and about 16 °C. "
                         "Pack a light jacket."),
                }),
        }));
    // Has a summary but no title.
    state.conversations.push_back(conversation(
        "c0d1e2f3-0003-4a5b-9c6d-7e8f90a1b2c3", std::nullopt,
        QStringLiteral("Python script to rename photos by date"), "2025-03-14T09:05:33Z",
        QJsonArray{
            message("m-301", "user", {text("Write a Python script that renames photos by their EXIF date.")}),
            message("m-302", "assistant",
                    {text("```python\nfrom pathlib import Path\nfrom PIL import Image\n\nfor p in "
                          "Path('.').glob('*.jpg'):\n    date = Image.open(p)._getexif()[36867]\n    "
                          "p.rename(date.replace(':', '-') + p.suffix)\n```")}),
        }));
    // Has a title but no summary.
    state.conversations.push_back(conversation(
        "c0d1e2f3-0004-4a5b-9c6d-7e8f90a1b2c3", QStringLiteral("Team offsite ideas"), std::nullopt,
        "2025-02-27T13:20:00Z",
        QJsonArray{
            message("m-401", "user", {text("Ideas for a one-day team offsite for 12 people?")}),
            message("m-402", "assistant",
                    {text("- A cooking class\n- A guided hike with a picnic\n- An escape room followed by "
                          "dinner")}),
        }));
    // Has neither a title nor a summary, only the two messages.
    state.conversations.push_back(conversation(
        "c0d1e2f3-0005-4a5b-9c6d-7e8f90a1b2c3", std::nullopt, std::nullopt, "2025-03-15T07:58:02Z",
        QJsonArray{
            message("m-501", "user", {text("hello")}),
            message("m-502", "assistant", {text("Hello! How can I help you today?")}),
        }));
}

void addDemoHistory(DevState& state, const QDateTime& now) {
    // A row of the table below. A nullptr title or summary becomes nullopt in the conversation.
    // The three strings are read as UTF-8.
    struct Entry {
        const char* title;
        const char* summary;
        qint64 secondsAgo;
        const char* question;
        const char* answer;
    };
    // Ages are in seconds, the unit QDateTime::addSecs takes; e.g. day + 2 * hour is 86400 + 7200
    // = 93600 s.
    constexpr qint64 hour = 3600;
    constexpr qint64 day = 24 * hour;
    // Rows run from newest to oldest, from one hour to 45 days before `now`. Same-day,
    // previous-day, same-week, same-month and older ages are all covered.
    const Entry entries[] = {
        {"Standup notes", "Summary of this morning's standup", 1 * hour, "Summarise today's standup notes.",
         "- Payments: release candidate is ready\n- Search: index rebuild finished\n- Blockers: none"},
        {"Regex for invoice numbers", nullptr, 3 * hour, "A regex for invoice numbers like INV-2025-0042?",
         "Use `^INV-\\d{4}-\\d{4}$`."},
        {"Dinner recipe with lentils", "A quick weeknight lentil curry", day + 2 * hour,
         "A quick dinner with red lentils?",
         "Try a lentil curry: onion, garlic, ginger, curry paste, "
         "lentils and coconut milk, 20 minutes."},
        {nullptr, "Explain the difference between TCP and UDP", day + 6 * hour, "TCP vs UDP?",
         "TCP is a reliable ordered byte stream; UDP sends independent datagrams without delivery "
         "guarantees."},
        {"Onboarding checklist", "First-week checklist for new engineers", 3 * day,
         "Make an onboarding checklist for new engineers.",
         "1. Laptop and accounts\n2. Read the architecture notes\n3. Ship a small fix in week one"},
        {"SQL window functions", nullptr, 4 * day + 5 * hour, "When do I use a window function?",
         "When each row needs an aggregate over related rows without collapsing them, e.g. "
         "`ROW_NUMBER() OVER (PARTITION BY team ORDER BY score DESC)`."},
        {"Trip packing list", "Packing for a week in the mountains", 6 * day,
         "Packing list for a week of hiking?", "Boots, layers, rain jacket, first-aid kit, water filter."},
        {"Birthday message for Grace", nullptr, 12 * day, "A short birthday message for a colleague.",
         "Happy birthday, Grace! Thanks for all the help this year."},
        {"Kubernetes liveness probes", "Why the pod keeps restarting", 20 * day,
         "Why does my pod restart every minute?",
         "Its liveness probe probably fails: check the path, the "
         "port and `initialDelaySeconds`."},
        {"Book recommendations", "Science fiction with good world-building", 45 * day,
         "Recommend science fiction with great world-building.",
         "*The Dispossessed*, *Hyperion* and *A Fire Upon the Deep*."},
    };
    // Counts from 1 in table order. arg pads it to four decimal digits, so the first id is
    // "d0e1f2a3-0001-4b5c-8d6e-7f8091a2b3c4" and the tenth has "0010". A table longer than 9999
    // rows would give a wider field.
    int n = 0;
    for (const Entry& e : entries) {
        ++n;
        const QString id =
            QStringLiteral("d0e1f2a3-%1-4b5c-8d6e-7f8091a2b3c4").arg(n, 4, 10, QLatin1Char('0'));
        // created_at is `now` minus the row's age, converted to UTC and written as ISO 8601. For
        // example, now = 12:00Z with 3 * hour gives 09:00:00Z on the same day. The question and
        // answer ids are the conversation id plus "-q" and "-a", so they stay unique per row.
        state.conversations.push_back(
            conversation(id, e.title ? std::optional<QString>(QString::fromUtf8(e.title)) : std::nullopt,
                         e.summary ? std::optional<QString>(QString::fromUtf8(e.summary)) : std::nullopt,
                         now.addSecs(-e.secondsAgo).toUTC().toString(Qt::ISODate),
                         QJsonArray{
                             message(id + "-q", "user", {text(QString::fromUtf8(e.question))}),
                             message(id + "-a", "assistant", {text(QString::fromUtf8(e.answer))}),
                         }));
    }
}

} // namespace quelm::dev
