#include "devservice/DevService.h"

#include <QJsonArray>

namespace quelm::dev {

namespace {

QJsonObject text(const QString& value) {
    return QJsonObject{{"type", "text"}, {"text", value}};
}

QJsonObject message(const QString& id, const QString& role, const QJsonArray& parts) {
    return QJsonObject{{"id", id}, {"role", role}, {"parts", parts}};
}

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

void loadDemoState(DevState& state) {
    QJsonArray workspaces{
        QJsonObject{{"id", "ws_1"}, {"slug", "acme"}, {"name", "Acme"}, {"role", "owner"}},
        QJsonObject{{"id", "ws_2"}, {"slug", "side-project"}, {"name", "Side Project"}, {"role", "member"}},
    };
    state.me = QJsonObject{
        {"user_id", "usr_1"},
        {"person_id", "per_1"},
        {"workspace_id", "ws_1"},
        {"workspaces", workspaces},
        {"user",
         QJsonObject{{"name", "Ada Lovelace"}, {"email", "ada@example.com"}, {"image", QJsonValue()}}},
        {"is_admin", false},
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
    state.conversations.push_back(conversation(
        "c0d1e2f3-0004-4a5b-9c6d-7e8f90a1b2c3", QStringLiteral("Team offsite ideas"), std::nullopt,
        "2025-02-27T13:20:00Z",
        QJsonArray{
            message("m-401", "user", {text("Ideas for a one-day team offsite for 12 people?")}),
            message("m-402", "assistant",
                    {text("- A cooking class\n- A guided hike with a picnic\n- An escape room followed by "
                          "dinner")}),
        }));
    state.conversations.push_back(conversation(
        "c0d1e2f3-0005-4a5b-9c6d-7e8f90a1b2c3", std::nullopt, std::nullopt, "2025-03-15T07:58:02Z",
        QJsonArray{
            message("m-501", "user", {text("hello")}),
            message("m-502", "assistant", {text("Hello! How can I help you today?")}),
        }));
}

} // namespace quelm::dev
