/*
 * Checks the name mapping between camelCase fields and snake_case JSON keys in both directions,
 * and checks that encoding a SwitchWorkspaceRequest gives exactly one snake_case key. Each _data
 * slot declares its columns and rows. Its matching slot then fetches one row at a time and
 * compares the converter's output with the expected string.
 */
#include "service/json/JSONDecoder.h"
#include "service/json/JSONEncoder.h"
#include "service/records/SwitchWorkspaceRequest.h"

#include <QTest>

using namespace quelm;
using namespace Qt::Literals::StringLiterals;

class TestJsonCoders : public QObject {
    Q_OBJECT
private slots:
    // These rows pin down how capital runs split. A run of capitals followed by a lowercase letter
    // gives its last capital to the next word, so "myURLValue" splits into my, url and value. A
    // run at the end stays one word, so "userID" gives "user_id".
    void toSnakeCase_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::newRow("two words") << "workspaceId"
                                   << "workspace_id";
        QTest::newRow("one word") << "enabled"
                                  << "enabled";
        QTest::newRow("role") << "role"
                              << "role";
        QTest::newRow("three words") << "pendingAgreementsList"
                                     << "pending_agreements_list";
        QTest::newRow("capital run at the end") << "userID"
                                                << "user_id";
        QTest::newRow("capital run gives up its last capital") << "myURLValue"
                                                               << "my_url_value";
        QTest::newRow("leading capital run") << "URLValue"
                                             << "url_value";
        QTest::newRow("all capitals") << "ABC"
                                      << "abc";
        QTest::newRow("single capital word") << "htmlToPDF"
                                             << "html_to_pdf";
        // Underscores at either end pass through unchanged. Only the inner capital starts a new
        // word.
        QTest::newRow("underscores kept") << "_privateKey_"
                                          << "_private_key_";
        QTest::newRow("empty") << ""
                               << "";
    }
    void toSnakeCase() {
        QFETCH(QString, field);
        QFETCH(QString, key);
        QCOMPARE(JSONEncoder::convertToSnakeCase(field), key);
    }

    // Decoding is not the exact inverse of encoding. Every word is re-cased: the first to
    // lowercase and each later word to a leading capital, so "USER_ID" gives "userId" and
    // "url_VALUE_x" gives "urlValueX". A key with no inner underscore passes through whatever its
    // case.
    void fromSnakeCase_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("field");
        QTest::newRow("user_id") << "user_id"
                                 << "userId";
        QTest::newRow("pending_agreements") << "pending_agreements"
                                            << "pendingAgreements";
        QTest::newRow("created_at") << "created_at"
                                    << "createdAt";
        QTest::newRow("access_token") << "access_token"
                                      << "accessToken";
        QTest::newRow("camel case unchanged") << "userId"
                                              << "userId";
        QTest::newRow("no underscore unchanged") << "Role"
                                                 << "Role";
        QTest::newRow("words re-cased") << "USER_ID"
                                        << "userId";
        QTest::newRow("mixed words re-cased") << "url_VALUE_x"
                                              << "urlValueX";
        // Re-casing is not limited to ASCII: É lowercases to é, and ü uppercases to Ü.
        QTest::newRow("non-ASCII words re-cased") << u"ÉTÉ_über"_s
                                                  << u"étéÜber"_s;
        QTest::newRow("leading and trailing kept") << "_private_key_"
                                                   << "_privateKey_";
        // Underscores at either end are kept and are not word breaks. "__x" has no inner
        // underscore, so it stays as it is.
        QTest::newRow("leading only, no inner") << "__x"
                                                << "__x";
        // A run of inner underscores is a single word break, so "a__b" gives "aB".
        QTest::newRow("double inner underscore") << "a__b"
                                                 << "aB";
        // A key made only of underscores has no words and is returned unchanged.
        QTest::newRow("only underscores") << "___"
                                          << "___";
        QTest::newRow("empty") << ""
                               << "";
    }
    void fromSnakeCase() {
        QFETCH(QString, key);
        QFETCH(QString, field);
        QCOMPARE(JSONDecoder::convertFromSnakeCase(key), field);
    }

    // The encoder is the shared instance. The body is compared byte for byte, so it must be
    // compact JSON holding only the converted key workspace_id.
    void switchWorkspaceBodyHasTheSingleSnakeCaseKey() {
        const QByteArray body =
            sharedJSONEncoder().encodeRecord(SwitchWorkspaceRequest{QStringLiteral("ws_2")});
        QCOMPARE(body, QByteArray(R"({"workspace_id":"ws_2"})"));
    }
};

QTEST_GUILESS_MAIN(TestJsonCoders)
#include "tst_jsoncoders.moc"
