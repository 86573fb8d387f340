/*
 * Seeds the state with two demo workspaces, each with its members, pending invitations and a
 * generated audit log. They are stored under the 'workspaces' extras area keyed by slug, next to
 * the counter that new invitations are numbered from. Existing conversations are tied to the first
 * workspace, and two conversations are added for the second, so switching workspaces shows
 * different chat lists. The audit logs are computed from a fixed newest instant, so every run
 * yields the same entries.
 */
#include "devservice/DevService.h"

#include <QDateTime>
#include <QJsonArray>

namespace quelm::dev {

namespace {

// Builds a member row in the shape the workspace routes read back: they match rows on user_id and
// role and audit by email.
QJsonObject member(const char* userId, const char* name, const char* email, const char* role) {
    return QJsonObject{{"user_id", userId}, {"display_name", name}, {"email", email}, {"role", role}};
}

QJsonObject invite(const char* id, const char* email, const char* role, const char* expiresAt) {
    return QJsonObject{{"id", id}, {"email", email}, {"role", role}, {"expires_at", expiresAt}};
}

// A log that reads like months of use: invitations, role changes, settings and integrations,
// by the workspace's own members, newest first, every few hours.
QJsonArray auditLog(const QJsonArray& members, int count, const QDateTime& newest) {
    struct Kind {
        const char* action;
        const char* targetType; // null: no target
    };
    // Because 7 and the ten kinds share no factor, the index (i*7)%10 visits every kind once in
    // each run of ten entries: i=0 gives member.invited, i=1 invite.revoked and i=2
    // integration.connected.
    const Kind kinds[] = {
        {"member.invited", "invite"},
        {"member.joined", "member"},
        {"member.role_changed", "member"},
        {"conversation.shared", "conversation"},
        {"integration.connected", "integration"},
        {"settings.updated", "workspace"},
        {"invite.revoked", "invite"},
        {"skill.installed", "skill"},
        {"workspace.exported", nullptr},
        {"member.removed", "member"},
    };
    QJsonArray entries;
    for (int i = 0; i < count; ++i) {
        const Kind& kind = kinds[(i * 7) % std::size(kinds)];
        // Ids count down from count, so index 0 holds the largest id and later audit() calls
        // continue from it. created_at steps back three hours per entry plus (i%5)*7 minutes, so
        // i=2 lies 6 h 14 min before newest.
        QJsonObject entry{
            {"id", count - i},
            {"action", kind.action},
            {"created_at", newest.addSecs(-qint64(i) * 3 * 3600 - (i % 5) * 420).toString(Qt::ISODate)},
        };
        // Every thirteenth entry was done by the service itself.
        if (i % 13 != 5) {
            // Actors cycle through the members in order, and i=5, 18, 31 and so on carry no
            // actor_email.
            entry.insert("actor_email", members.at(i % members.size()).toObject().value("email"));
        }
        if (kind.targetType) {
            entry.insert("target_type", kind.targetType);
            entry.insert("target_id", QStringLiteral("%1_%2").arg(QLatin1String(kind.targetType)).arg(i));
        }
        // Every fourth entry, starting with the newest, carries metadata.
        if (i % 4 == 0) {
            entry.insert("metadata", QJsonObject{{"ip_address", "203.0.113.7"}, {"via", "web"}});
        }
        entries.append(entry);
    }
    return entries;
}

} // namespace

void loadDemoWorkspaces(DevState& state) {
    // A fixed UTC instant, rather than the current time, keeps the generated logs identical
    // between runs.
    const QDateTime newest(QDate(2025, 3, 15), QTime(10, 0), Qt::UTC);

    const QJsonArray acmeMembers{
        member("usr_1", "Ada Lovelace", "ada@example.com", "owner"),
        member("usr_2", "Grace Hopper", "grace@example.com", "admin"),
        member("usr_3", "Alan Turing", "alan@example.com", "member"),
        member("usr_4", "Katherine Johnson", "katherine@example.com", "member"),
        member("usr_5", "Edsger Dijkstra", "edsger@example.com", "admin"),
        member("usr_6", "Barbara Liskov", "barbara@example.com", "member"),
        member("usr_7", "Donald Knuth", "donald@example.com", "member"),
        member("usr_8", "Margaret Hamilton", "margaret@example.com", "member"),
    };
    const QJsonObject acme{
        {"workspace", QJsonObject{{"id", "ws_1"},
                                  {"slug", "acme"},
                                  {"name", "Acme"},
                                  {"quelm_email", "quelm@acme.example"},
                                  {"quelm_display_name", "Acme Quelm"},
                                  {"created_by_user_id", "usr_1"},
                                  {"created_at", "2024-02-01T09:30:00Z"},
                                  {"updated_at", "2025-03-01T16:45:00Z"}}},
        {"members", acmeMembers},
        {"invites", QJsonArray{invite("inv_1", "linus@example.com", "member", "2025-03-22T10:00:00Z"),
                               invite("inv_2", "frances@example.com", "admin", "2025-03-24T08:30:00Z"),
                               invite("inv_3", "ken@example.com", "member", "2025-03-25T12:15:00Z")}},
        {"audit", auditLog(acmeMembers, 320, newest)},
    };

    // usr_1 is also a member of the first workspace, with another role there, so one viewer can
    // see both workspaces and hold a different role in each.
    const QJsonArray sideMembers{
        member("usr_9", "Dennis Ritchie", "dennis@example.com", "owner"),
        member("usr_1", "Ada Lovelace", "ada@example.com", "member"),
        member("usr_10", "John Backus", "john@example.com", "admin"),
        member("usr_11", "Radia Perlman", "radia@example.com", "member"),
    };
    const QJsonObject side{
        {"workspace", QJsonObject{{"id", "ws_2"},
                                  {"slug", "side-project"},
                                  {"name", "Side Project"},
                                  {"created_by_user_id", "usr_9"},
                                  {"created_at", "2024-11-12T14:00:00Z"}}},
        {"members", sideMembers},
        {"invites", QJsonArray{invite("inv_4", "bjarne@example.com", "member", "2025-03-20T09:00:00Z")}},
        {"audit", auditLog(sideMembers, 45, newest)},
    };
    // Assigning replaces whatever the area held, so any workspaces already in the state are
    // discarded.
    state.extras["workspaces"] = QJsonObject{{"acme", acme}, {"side-project", side}};
    // Invitations created later are numbered from this counter, starting at inv_101, which stays
    // clear of the seeded inv_1 to inv_4.
    state.extras["workspaceCounters"] = QJsonObject{{"invite", 100}};

    // The demo's conversations so far belong to the first workspace; the second has its own.
    for (DevConversation& c : state.conversations) {
        // Only conversations without a workspace are claimed; this runs before the two below are
        // added, and those are given ws_2 themselves.
        if (!c.workspaceId) {
            c.workspaceId = QStringLiteral("ws_1");
        }
    }
    // Each added conversation holds one user question and one assistant answer, whose message ids
    // are the conversation id plus '-q' or '-a'.
    auto add = [&state](const char* id, const char* title, const char* createdAt, const char* question,
                        const char* answer) {
        DevConversation c;
        c.id = QString::fromLatin1(id);
        c.title = QString::fromUtf8(title);
        c.createdAt = QString::fromLatin1(createdAt);
        c.workspaceId = QStringLiteral("ws_2");
        c.messages = QJsonArray{
            QJsonObject{{"id", c.id + "-q"},
                        {"role", "user"},
                        {"parts", QJsonArray{QJsonObject{{"type", "text"}, {"text", question}}}}},
            QJsonObject{{"id", c.id + "-a"},
                        {"role", "assistant"},
                        {"parts", QJsonArray{QJsonObject{{"type", "text"}, {"text", answer}}}}},
        };
        state.conversations.push_back(std::move(c));
    };
    add("e1f2a3b4-0001-4c5d-8e6f-708192a3b4c5", "Landing page copy", "2025-03-13T11:20:00Z",
        "Three headlines for the side project's landing page?",
        "1. Ship it on Sunday\n2. Small tools, big weekends\n3. Built after hours");
    add("e1f2a3b4-0002-4c5d-8e6f-708192a3b4c5", "Database choice", "2025-03-09T19:05:00Z",
        "SQLite or Postgres for a hobby app?",
        "Start with SQLite; move to Postgres when you need concurrent writers.");
}

} // namespace quelm::dev
