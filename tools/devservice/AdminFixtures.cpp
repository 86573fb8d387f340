/*
 * Builds the administration console's answers on demand. Each user and workspace is a pure
 * function of its index, built from fixed word lists and arithmetic, so only the list sizes, the
 * administrator ids and the catalogue are stored. area() is the one way into that stored part: it
 * fills missing defaults in DevState::extras["admin"] and returns a reference, so the setters and
 * deleteCatalogEntry write through it. The list, overview and detail builders read the counts
 * through area(), then call user() and workspace() for each index. workspaceDetail finds its index
 * by scanning the generated slugs and derives members and usage from that index.
 */
#include "devservice/AdminFixtures.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QStringList>

namespace quelm::dev::admin {

namespace {

const QStringList kFirstNames{"Ada",     "Grace", "Alan",  "Edsger",  "Barbara", "Donald", "Margaret", "Ken",
                              "Frances", "John",  "Radia", "Niklaus", "Lynn",    "Dennis", "Karen",    "Tim"};
const QStringList kLastNames{"Moreau",   "Okafor", "Lindqvist", "Tanaka",  "Novak", "Haddad",  "Silva",
                             "Kowalski", "Nguyen", "Brennan",   "Adeyemi", "Rossi", "Fischer", "Park"};
const QStringList kWorkspaceWords{"Harbor", "Granite", "Lumen",  "Orchard", "Cobalt", "Meadow", "Beacon",
                                  "Summit", "Willow",  "Quartz", "Falcon",  "Ember",  "Juniper"};

// Every generated date counts from here, a fixed instant, so the lists never change.
QDateTime epoch() {
    // The date is fixed in UTC, so the ISO strings end in a Z suffix whatever the machine's time
    // zone.
    return QDateTime(QDate(2024, 1, 2), QTime(9, 0), Qt::UTC);
}

// Minutes are turned into seconds before they are added; for example 62 minutes gives 10:02 on the
// epoch's day.
QString isoMinutesAfterEpoch(qint64 minutes) {
    return epoch().addSecs(minutes * 60).toString(Qt::ISODate);
}

// Reads through area(), so on fresh state the first call already sees kDefaultUserCount.
int userCount(DevState& state) {
    return area(state).value("userCount").toInt();
}

int workspaceCount(DevState& state) {
    return area(state).value("workspaceCount").toInt();
}

// The first two users and workspaces are the demo's own, so the signed-in identities and their
// workspaces appear in the console.
QString userId(int index) {
    // Ids are one-based: index 0 is usr_1 and index 1 is usr_2. The administrators default,
    // usePlainUser and the member lists all rely on this mapping.
    return QStringLiteral("usr_%1").arg(index + 1);
}

QString userEmail(int index) {
    switch (index) {
    case 0:
        return QStringLiteral("ada@example.com");
    case 1:
        return QStringLiteral("grace@example.com");
    default:
        return QStringLiteral("user%1@example.com").arg(index + 1, 5, 10, QLatin1Char('0'));
    }
}

// The first name is the index modulo 16 and the last name is the index divided by 16, modulo 14,
// so 224 indices pass before a name repeats; index 17 gives first name 1 and last name 1, "Grace
// Okafor". Every index that leaves 3 modulo 7, such as 3 or 10, has no name.
std::optional<QString> userName(int index) {
    if (index == 0) {
        return QStringLiteral("Ada Lovelace");
    }
    if (index == 1) {
        return QStringLiteral("Grace Hopper");
    }
    if (index % 7 == 3) {
        return std::nullopt; // some accounts never set a name
    }
    return kFirstNames.at(index % kFirstNames.size()) + QLatin1Char(' ') +
           kLastNames.at((index / kFirstNames.size()) % kLastNames.size());
}

// workspace_count is 2 for index 0, 1 for index 1 and otherwise the index modulo 4, so some users
// report zero. created_at steps 31 minutes per index.
QJsonObject user(int index) {
    QJsonObject u{
        {"id", userId(index)},
        {"email", userEmail(index)},
        {"workspace_count", index < 2 ? 2 - index : index % 4},
        {"created_at", isoMinutesAfterEpoch(qint64(index) * 31)},
    };
    if (const auto name = userName(index)) {
        u.insert("display_name", *name);
    }
    // Every third user (indices 0, 3, 6 and so on) has no updated_at; the others get one a day
    // (1440 minutes) after created_at.
    if (index % 3 != 0) {
        u.insert("updated_at", isoMinutesAfterEpoch(qint64(index) * 31 + 1440));
    }
    return u;
}

// Appending the index keeps generated slugs distinct even though the 13 words repeat: index 2 is
// "lumen-2" and index 15 is "lumen-15". workspaceIndex relies on this to map a slug back to one
// index.
QString workspaceSlug(int index) {
    switch (index) {
    case 0:
        return QStringLiteral("acme");
    case 1:
        return QStringLiteral("side-project");
    default:
        return QStringLiteral("%1-%2")
            .arg(kWorkspaceWords.at(index % kWorkspaceWords.size()).toLower())
            .arg(index);
    }
}

// Uses the same word and index as workspaceSlug, but capitalised, so index 2 is "Lumen 2".
QString workspaceName(int index) {
    switch (index) {
    case 0:
        return QStringLiteral("Acme");
    case 1:
        return QStringLiteral("Side Project");
    default:
        return QStringLiteral("%1 %2").arg(kWorkspaceWords.at(index % kWorkspaceWords.size())).arg(index);
    }
}

// The demo's workspaces have 3 and 2 members. Otherwise every index divisible by 11 has none and
// the rest get 1 to 24; index 2 gives 1 + 14 % 24 = 15. workspaceDetail produces exactly this many
// member rows, and overview sums it.
int memberCount(int index) {
    if (index < 2) {
        return index == 0 ? 3 : 2;
    }
    return index % 11 == 0 ? 0 : 1 + (index * 7) % 24; // some workspaces lost every member
}

// created_at steps 313 minutes per index; workspaceDetail uses the same step as the base for
// joined_at.
QJsonObject workspace(int index) {
    QJsonObject w{
        {"id", QStringLiteral("ws_%1").arg(index + 1)},
        {"slug", workspaceSlug(index)},
        {"name", workspaceName(index)},
        {"member_count", memberCount(index)},
        {"created_at", isoMinutesAfterEpoch(qint64(index) * 313)},
    };
    // Workspaces whose index leaves 1 modulo 4, side-project among them, have no agent address.
    // overview counts workspaces_with_quelm with the same test, so the two must change together.
    if (index % 4 != 1) {
        w.insert("quelm_email", QStringLiteral("agent+%1@quelm.example").arg(workspaceSlug(index)));
    }
    w.insert("created_by_email", userEmail((index * 13) % 20000));
    return w;
}

// The entries differ in which optional keys they carry. The first has example queries and an icon
// key, the second an empty query list, and the third no source and an empty tagline. The rest have
// only the lambda's six keys.
QJsonArray defaultCatalog() {
    auto entry = [](const char* id, const char* version, const char* name, const char* tagline,
                    const char* what) {
        return QJsonObject{{"id", id},     {"version", version}, {"source", "official"},
                           {"name", name}, {"tagline", tagline}, {"what_it_does", what}};
    };
    QJsonObject research = entry("research-kit", "1.4.0", "Research Kit", "Sources, notes and summaries",
                                 "Searches the web, keeps notes and writes cited summaries.");
    research.insert("example_queries", QJsonArray{"Summarise the latest papers on battery recycling"});
    research.insert("icon_key", "magnifyingglass");
    QJsonObject sheets = entry("sheet-helper", "0.9.2", "Sheet Helper", "Formulas and tidy tables",
                               "Explains formulas and cleans up spreadsheets.");
    sheets.insert("example_queries", QJsonArray());
    QJsonObject minimal{{"id", "meeting-notes"},
                        {"version", "2.0.0"},
                        {"name", "Meeting Notes"},
                        {"tagline", ""},
                        {"what_it_does", "Turns a transcript into decisions and action items."}};
    return QJsonArray{
        research,
        sheets,
        minimal,
        entry("travel-planner", "1.1.0", "Travel Planner", "Trips, bookings and budgets",
              "Plans itineraries and keeps the bookings together."),
        entry("code-review", "3.2.1", "Code Review", "Second pair of eyes for pull requests",
              "Reads diffs and points out bugs, risks and missing tests."),
        entry("inbox-zero", "0.3.0", "Inbox Zero", "Drafts replies and sorts mail",
              "Sorts incoming mail and drafts short replies."),
    };
}

// A linear search that rebuilds each slug in turn, so one lookup costs up to workspaceCount slug
// builds. It returns -1 when no index below the stored count has the slug, including slugs of
// indices beyond a lowered count.
int workspaceIndex(DevState& state, const QString& slug) {
    const int count = workspaceCount(state);
    for (int i = 0; i < count; ++i) {
        if (workspaceSlug(i) == slug) {
            return i;
        }
    }
    return -1;
}

QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// Each key is filled only when absent, so values set by the setters or by deleteCatalogEntry
// survive later calls. The reference points into state.extras, so writes through it change the
// state; callers that read a copy (toArray, toInt) must insert it back to keep a change.
QJsonObject& area(DevState& state) {
    QJsonObject& a = state.extras["admin"];
    if (!a.contains("administrators")) {
        // By default only usr_1 is an administrator, so the usr_2 identity from usePlainUser is
        // refused.
        a.insert("administrators", QJsonArray{userId(0)});
    }
    if (!a.contains("userCount")) {
        a.insert("userCount", kDefaultUserCount);
    }
    if (!a.contains("workspaceCount")) {
        a.insert("workspaceCount", kDefaultWorkspaceCount);
    }
    if (!a.contains("catalog")) {
        a.insert("catalog", defaultCatalog());
    }
    return a;
}

bool isAdministrator(DevState& state) {
    // Compares whole JSON values, so a user_id stored as a string matches only a string entry in
    // the list.
    const QJsonValue me = state.me.value("user_id");
    return area(state).value("administrators").toArray().contains(me);
}

// A zero or negative count makes every loop over users empty, so the lists and recent rows come
// back empty.
void setUserCount(DevState& state, int count) {
    area(state).insert("userCount", count);
}

void setWorkspaceCount(DevState& state, int count) {
    area(state).insert("workspaceCount", count);
}

// Replaces the whole catalogue; entries are stored as given, with no check of their keys.
void setCatalog(DevState& state, const QJsonArray& entries) {
    area(state).insert("catalog", entries);
}

// Replaces the whole signed-in identity with usr_2 in ws_2 (side-project), with role member and
// is_admin false. userName(1) always returns a value, so the dereference holds.
void usePlainUser(DevState& state) {
    state.me = QJsonObject{
        {"user_id", userId(1)},
        {"person_id", "per_2"},
        {"workspace_id", "ws_2"},
        {"workspaces",
         QJsonArray{QJsonObject{
             {"id", "ws_2"}, {"slug", workspaceSlug(1)}, {"name", workspaceName(1)}, {"role", "member"}}}},
        {"user", QJsonObject{{"name", *userName(1)}, {"email", userEmail(1)}, {"image", QJsonValue()}}},
        {"is_admin", false},
    };
}

// Totals are recomputed from the index rules on every call rather than stored: memberships adds
// memberCount over all workspaces, and withAgent repeats workspace()'s modulo-4 test.
QJsonObject overview(DevState& state) {
    const int users = userCount(state);
    const int workspaces = workspaceCount(state);
    qint64 memberships = 0;
    int withAgent = 0;
    for (int i = 0; i < workspaces; ++i) {
        memberships += memberCount(i);
        withAgent += i % 4 != 1 ? 1 : 0;
    }
    QJsonArray recentUsers;
    // Takes the five highest indices, newest first. With 20000 users that is 19999 down to 19995;
    // with three users it is 2, 1 and 0, because the i >= 0 bound stops the loop.
    for (int i = users - 1; i >= 0 && i >= users - 5; --i) {
        QJsonObject u = user(i);
        // The overview's user rows drop these two keys; the workspace rows below drop only the
        // agent address.
        u.remove("workspace_count");
        u.remove("updated_at");
        recentUsers.append(u);
    }
    QJsonArray recentWorkspaces;
    for (int i = workspaces - 1; i >= 0 && i >= workspaces - 5; --i) {
        QJsonObject w = workspace(i);
        w.remove("quelm_email");
        recentWorkspaces.append(w);
    }
    // The trend figures are fixed numbers capped by the totals, so a count of 30 users reports 30
    // for both user windows.
    return QJsonObject{
        {"totals", QJsonObject{{"users", users},
                               {"workspaces", workspaces},
                               {"memberships", memberships},
                               {"workspaces_with_quelm", withAgent}}},
        {"trend", QJsonObject{{"users_last_7d", qMin(users, 42)},
                              {"users_last_30d", qMin(users, 187)},
                              {"workspaces_last_7d", qMin(workspaces, 5)},
                              {"workspaces_last_30d", qMin(workspaces, 23)}}},
        {"recent_users", recentUsers},
        {"recent_workspaces", recentWorkspaces},
    };
}

// Builds every user object on each request, 20000 by default, and returns compact JSON bytes that
// the route sends unchanged as the body.
QByteArray usersBody(DevState& state) {
    QJsonArray list;
    const int count = userCount(state);
    for (int i = 0; i < count; ++i) {
        list.append(user(i));
    }
    return compact(QJsonObject{{"users", list}});
}

QByteArray workspacesBody(DevState& state) {
    QJsonArray list;
    const int count = workspaceCount(state);
    for (int i = 0; i < count; ++i) {
        list.append(workspace(i));
    }
    return compact(QJsonObject{{"workspaces", list}});
}

// info copies the listed fields, with updated_at equal to created_at; the agent's display name is
// added only when the workspace has an agent address.
std::optional<QJsonObject> workspaceDetail(DevState& state, const QString& slug) {
    const int index = workspaceIndex(state, slug);
    if (index < 0) {
        return std::nullopt;
    }
    const QJsonObject listed = workspace(index);
    QJsonObject info{
        {"id", listed.value("id")},
        {"slug", listed.value("slug")},
        {"name", listed.value("name")},
        {"created_at", listed.value("created_at")},
        {"updated_at", listed.value("created_at")},
    };
    if (listed.contains("quelm_email")) {
        info.insert("quelm_email", listed.value("quelm_email"));
        info.insert("quelm_display_name", QStringLiteral("Quelm"));
    }
    // qMax keeps the modulus at least 1, so a zero user count picks index 0 instead of dividing by
    // zero.
    const int users = qMax(1, userCount(state));
    QJsonArray members;
    // Workspace 0 takes users 0, 2 and 1 for k = 0, 1, 2, and workspace 1 takes users 1 then 0.
    // The others step by 17 from index times 13, so workspace 2 with 20000 users takes 26, 43, 60
    // and so on. With a small user count the same user can appear twice.
    for (int k = 0; k < memberCount(index); ++k) {
        // The demo's workspaces hold the demo's users; the others draw members from the list.
        const int member = index < 2 ? (index == 0 ? k * 2 % 3 : 1 - k) : (index * 13 + k * 17) % users;
        const QJsonObject u = user(member);
        // The first member is always the owner; members 1, 6, 11 and so on are admins, and the
        // rest are plain members.
        QJsonObject row{
            {"user_id", u.value("id")},
            {"email", u.value("email")},
            {"role", k == 0 ? "owner" : (k % 5 == 1 ? "admin" : "member")},
            {"joined_at", isoMinutesAfterEpoch(qint64(index) * 313 + k * 90)},
        };
        if (u.contains("display_name")) {
            row.insert("display_name", u.value("display_name"));
        }
        members.append(row);
    }
    QJsonObject detail{{"workspace", info}, {"members", members}};
    // Every index that leaves 5 modulo 6 reports a null usage summary and returns without
    // usage_by_source, user_messages or cache savings.
    if (index % 6 == 5) {
        detail.insert("usage_summary", QJsonValue()); // never used
        return detail;
    }
    // scale runs from 1 to 17. For index 2, scale is 3, input 375002, output 144000 and calls 930,
    // so cost is 375002 × 3e-6 + 144000 × 15e-6 ≈ 3.285.
    const qint64 scale = 1 + index % 17;
    const qint64 input = 125000 * scale + index;
    const qint64 output = 48000 * scale;
    const qint64 calls = 310 * scale;
    const double cost = double(input) * 3e-6 + double(output) * 15e-6;
    detail.insert("usage_summary", QJsonObject{{"total_input", input},
                                               {"total_output", output},
                                               {"total_cache_creation", 9000 * scale},
                                               {"total_cache_read", 64000 * scale},
                                               {"total_calls", calls},
                                               {"total_cost_usd", cost}});
    // Token and call counts give three quarters to chat by integer division and the remainder to
    // email, so the two rows always add up to the totals: 375002 splits into 281251 and 93751, and
    // 930 calls into 697 and 233. Costs split as doubles by 0.75 and 0.25.
    detail.insert("usage_by_source", QJsonArray{QJsonObject{{"source", "chat"},
                                                            {"model", "large"},
                                                            {"input_tokens", input * 3 / 4},
                                                            {"output_tokens", output * 3 / 4},
                                                            {"cost_usd", cost * 0.75},
                                                            {"calls", calls * 3 / 4}},
                                                QJsonObject{{"source", "email"},
                                                            {"model", "small"},
                                                            {"input_tokens", input - input * 3 / 4},
                                                            {"output_tokens", output - output * 3 / 4},
                                                            {"cache_read_tokens", 1000 * scale},
                                                            {"cost_usd", cost * 0.25},
                                                            {"calls", calls - calls * 3 / 4}}});
    // Indices that leave 2 modulo 3, such as index 2, omit user_messages and cache_savings_usd.
    if (index % 3 != 2) {
        detail.insert("user_messages", 57 * scale);
        detail.insert("cache_savings_usd", double(64000 * scale) * 2.7e-6);
    }
    return detail;
}

QJsonObject catalog(DevState& state) {
    return QJsonObject{{"entries", area(state).value("catalog").toArray()}};
}

bool deleteCatalogEntry(DevState& state, const QString& id) {
    // Works on a copy of the array and writes it back only on success. Only the first entry with
    // the id is removed, so a duplicate id needs a second delete.
    QJsonArray entries = area(state).value("catalog").toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).toObject().value("id").toString() == id) {
            entries.removeAt(i);
            area(state).insert("catalog", entries);
            return true;
        }
    }
    return false;
}

} // namespace quelm::dev::admin
