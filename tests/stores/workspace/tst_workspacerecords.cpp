/*
 * Checks how the shared JSON decoder turns workspace replies into records and how the shared
 * encoder writes request bodies. Replies are decoded all or nothing: a missing required key, a
 * null where a value is needed or a value of the wrong JSON type throws DecodingError instead of
 * giving a partial record. Keys that may be missing decode to empty optionals, and audit metadata
 * comes through as a JSON object with its keys as sent. The encoder is compared byte for byte,
 * which fixes key order, spacing and values.
 */
#include "core/errors/DecodingError.h"
#include "service/json/JSONDecoder.h"
#include "service/json/JSONEncoder.h"
#include "stores/workspace/AuditRow.h"
#include "stores/workspace/WorkspaceDetail.h"
#include "stores/workspace/WorkspaceInvite.h"
#include "stores/workspace/WorkspaceMember.h"

#include <QTest>

using namespace quelm;

namespace {

// Fills every workspace and membership field, so the decoded record can be checked field by field.
const QByteArray kDetail =
    R"({"workspace":{"id":"ws_1","slug":"acme","name":"Acme","quelm_email":"q@acme.example",
"quelm_display_name":"Acme Quelm","created_by_user_id":"usr_1","created_at":"2024-02-01T09:30:00Z",
"updated_at":"2025-03-01T16:45:00Z","plan":"team"},
"membership":{"workspace_id":"ws_1","user_id":"usr_1","person_id":"per_1","role":"owner","joined_at":"2024-02-01T09:30:00Z"},
"member_count":8})";

} // namespace

class TestWorkspaceRecords : public QObject {
    Q_OBJECT

private slots:
    void detailDecodesEveryField() {
        const WorkspaceDetail d = sharedJSONDecoder().decode<WorkspaceDetail>(kDetail);
        QCOMPARE(d.workspace.slug, QStringLiteral("acme"));
        QCOMPARE(d.workspace.quelmEmail, QStringLiteral("q@acme.example"));
        QCOMPARE(d.workspace.quelmDisplayName, QStringLiteral("Acme Quelm"));
        QCOMPARE(d.workspace.createdByUserId, QStringLiteral("usr_1"));
        QCOMPARE(d.workspace.updatedAt, QStringLiteral("2025-03-01T16:45:00Z"));
        QCOMPARE(d.membership.userId, QStringLiteral("usr_1"));
        QCOMPARE(d.membership.personId, QStringLiteral("per_1"));
        QCOMPARE(d.membership.role, QStringLiteral("owner"));
        QCOMPARE(d.memberCount, qint64(8));
    }

    // Each reply either decodes as a whole or fails as a whole.
    void strictness_data() {
        // "type" picks which record the row decodes: detail, members, invites, audit, or, for any
        // other value, an invitation result.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");

        // The smallest workspace and membership the decoder accepts; the rows below take away or
        // change one part at a time.
        const QByteArray ws = R"({"id":"w","slug":"s","name":"n"})";
        const QByteArray membership = R"({"workspace_id":"w","user_id":"u","role":"member"})";
        QTest::newRow("workspace with only id, slug and name")
            << "detail"
            << R"({"workspace":)" + ws + R"(,"membership":)" + membership + R"(,"member_count":1})" << true;
        QTest::newRow("detail without member count")
            << "detail"
            << R"({"workspace":)" + ws + R"(,"membership":)" + membership + "}" << false;
        // A required nested record may not be null.
        QTest::newRow("detail with null membership")
            << "detail"
            << R"({"workspace":)" + ws + R"(,"membership":null,"member_count":1})" << false;
        // member_count must be a JSON number; the text "1" fails.
        QTest::newRow("member count as text")
            << "detail"
            << R"({"workspace":)" + ws + R"(,"membership":)" + membership + R"(,"member_count":"1"})"
            << false;
        QTest::newRow("members")
            << "members"
            << QByteArray(R"({"members":[{"user_id":"u","display_name":"U","email":"u@x","role":"admin"}]})")
            << true;
        // The second member has no display_name, and that one member fails the whole list, the
        // valid first member included.
        QTest::newRow("member without display name fails the list")
            << "members"
            << QByteArray(R"({"members":[{"user_id":"u","display_name":"U","email":"u@x","role":"admin"},
                                         {"user_id":"v","email":"v@x","role":"member"}]})")
            << false;
        // display_name must be present and non-null.
        QTest::newRow("member with null display name")
            << "members"
            << QByteArray(R"({"members":[{"user_id":"u","display_name":null,"email":"u@x","role":"admin"}]})")
            << false;
        QTest::newRow("invitation without expiry")
            << "invites" << QByteArray(R"({"invites":[{"id":"i","email":"a@x","role":"member"}]})") << true;
        QTest::newRow("invitation list missing") << "invites" << QByteArray(R"({"pending":[]})") << false;
        // id and action alone are enough; every other audit field is optional.
        QTest::newRow("audit entry with only id and action")
            << "audit" << QByteArray(R"({"entries":[{"id":1,"action":"member.joined"}]})") << true;
        QTest::newRow("audit id as text")
            << "audit" << QByteArray(R"({"entries":[{"id":"1","action":"a"}]})") << false;
        // Metadata may be null or an object; text or an array fails.
        QTest::newRow("audit metadata null")
            << "audit" << QByteArray(R"({"entries":[{"id":1,"action":"a","metadata":null}]})") << true;
        QTest::newRow("audit metadata as text")
            << "audit" << QByteArray(R"({"entries":[{"id":1,"action":"a","metadata":"x"}]})") << false;
        QTest::newRow("audit metadata as array")
            << "audit" << QByteArray(R"({"entries":[{"id":1,"action":"a","metadata":[1]}]})") << false;
        QTest::newRow("invite result")
            << "result" << QByteArray(R"({"invited":[{"email":"a@x","invite_id":"i"}],"failed":[]})") << true;
        // "failed" is required even when nothing failed.
        QTest::newRow("invite result without failed")
            << "result" << QByteArray(R"({"invited":[{"email":"a@x","invite_id":"i"}]})") << false;
    }

    void strictness() {
        QFETCH(QString, type);
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        // Each decoded value is thrown away: a row passes on whether decoding throws, not on what
        // it returns.
        const auto decode = [&] {
            if (type == "detail") {
                (void)sharedJSONDecoder().decode<WorkspaceDetail>(json);
            } else if (type == "members") {
                (void)sharedJSONDecoder().decode<WorkspaceMembersResponse>(json);
            } else if (type == "invites") {
                (void)sharedJSONDecoder().decode<WorkspaceInvitesResponse>(json);
            } else if (type == "audit") {
                (void)sharedJSONDecoder().decode<AuditLogResponse>(json);
            } else {
                (void)sharedJSONDecoder().decode<CreateInviteResult>(json);
            }
        };
        if (decodes) {
            decode();
        } else {
            // Only DecodingError counts as failing; any other exception fails the test.
            QVERIFY_THROWS_EXCEPTION(DecodingError, decode());
        }
    }

    void optionalFieldsAreAbsentWhenMissing() {
        // The same smallest detail as in the strictness rows; each missing optional field must
        // come back as nullopt.
        const auto d = sharedJSONDecoder().decode<WorkspaceDetail>(
            R"({"workspace":{"id":"w","slug":"s","name":"n"},"membership":{"workspace_id":"w","user_id":"u","role":"member"},"member_count":1})");
        QCOMPARE(d.workspace.quelmEmail, std::nullopt);
        QCOMPARE(d.workspace.createdAt, std::nullopt);
        QCOMPARE(d.membership.personId, std::nullopt);
        const auto invites = sharedJSONDecoder().decode<WorkspaceInvitesResponse>(
            R"({"invites":[{"id":"i","email":"a@x","role":"member"}]})");
        // An invitation with no expires_at keeps an empty expiry instead of failing.
        QCOMPARE(invites.invites.first().expiresAt, std::nullopt);
    }

    // Metadata is the service's own map: its keys are not record fields and keep their spelling.
    void auditMetadataKeepsItsKeys() {
        const auto log = sharedJSONDecoder().decode<AuditLogResponse>(
            R"({"entries":[{"id":7,"action":"member.invited","actor_email":"a@x","target_type":"invite",
                "target_id":"inv_1","metadata":{"ip_address":"203.0.113.7","nested":{"old_role":"member"}},
                "created_at":"2025-03-15T10:00:00Z","extra":true}]})");
        // The entry's unknown "extra" key is ignored; only the listed fields are read.
        const AuditRow row = log.entries.first();
        QCOMPARE(row.id, qint64(7));
        QCOMPARE(row.actorEmail, QStringLiteral("a@x"));
        QCOMPARE(row.targetId, QStringLiteral("inv_1"));
        QVERIFY(row.metadata);
        // The keys stay in snake_case, as sent, also inside the nested object, while record fields
        // such as actor_email map to actorEmail.
        QCOMPARE(row.metadata->keys(), (QStringList{"ip_address", "nested"}));
        QCOMPARE(row.metadata->value("nested").toObject().keys(), QStringList{"old_role"});
    }

    void bodiesCarryExactlyTheirKeys() {
        // The encoded bytes have no spaces, and the keys come out as "email" then "role".
        QCOMPARE(sharedJSONEncoder().encodeRecord(MemberRolePatch{"admin"}),
                 QByteArray(R"({"role":"admin"})"));
        // Sent unchanged: the store trims nothing.
        QCOMPARE(sharedJSONEncoder().encodeRecord(CreateInviteRequest{" a@x ", "member"}),
                 QByteArray(R"({"email":" a@x ","role":"member"})"));
    }
};

QTEST_GUILESS_MAIN(TestWorkspaceRecords)
#include "tst_workspacerecords.moc"
