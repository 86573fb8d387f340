/*
 * Checks how the API base URL is chosen from an optional configured string and how request paths
 * are built on it. makeAPIBaseURL falls back to defaultAPIBaseURL for an unset, empty or
 * unparsable value and for plain http to a host that is not loopback, while https and http to
 * loopback hosts pass through. resolveAPIPath replaces the base's path with an absolute API path,
 * whereas appendAPIPath puts the path after the base's path; a relative base makes resolveAPIPath
 * give an empty URL.
 */
#include "service/APIBaseURL.h"

#include <QTest>

using namespace quelm;

class TestApiBaseURL : public QObject {
    Q_OBJECT
private slots:
    void choice_data() {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // Every refused row expects this same default, so the table compares with its string form.
        const QString def = defaultAPIBaseURL().toString();
        QTest::newRow("unset") << false << QString() << def;
        QTest::newRow("empty") << true << QString() << def;
        QTest::newRow("https host") << true << "https://api.example.com"
                                    << "https://api.example.com";
        QTest::newRow("https with path") << true << "https://api.example.com/base"
                                         << "https://api.example.com/base";
        QTest::newRow("http loopback v4") << true << "http://127.0.0.1:8080"
                                          << "http://127.0.0.1:8080";
        QTest::newRow("http loopback range") << true << "http://127.3.4.5:1"
                                             << "http://127.3.4.5:1";
        QTest::newRow("http localhost") << true << "http://localhost:9"
                                        << "http://localhost:9";
        QTest::newRow("http ipv6 loopback") << true << "http://[::1]:9"
                                            << "http://[::1]:9";
        // Plain http is kept only for loopback: any 127.x.x.x, localhost and ::1 pass, while a
        // remote name or a private LAN address falls back to the default.
        QTest::newRow("http remote host refused") << true << "http://api.example.com" << def;
        QTest::newRow("http private address refused") << true << "http://192.168.1.2" << def;
        QTest::newRow("unparsable") << true << "http://exa mple.com:x" << def;
        // A relative reference parses; requests made from it then fail with the bad-URL error.
        QTest::newRow("garbage parses as a relative URL") << true << "garbage"
                                                          << "garbage";
    }
    void choice() {
        QFETCH(bool, set);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // An unset value goes in as std::nullopt; an empty string counts as set and still gives
        // the default.
        const QUrl url = makeAPIBaseURL(set ? std::optional<QString>(value) : std::nullopt);
        QCOMPARE(url.toString(), expected);
    }

    void resolution_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("oauth");
        // REST paths replace the base path, so /api is dropped from the REST URL, while the OAuth
        // path is appended and keeps it; a trailing slash on the base does not produce a doubled
        // slash.
        QTest::newRow("no path") << "https://h.example"
                                 << "https://h.example/v1/me"
                                 << "https://h.example/auth/oauth2/token";
        QTest::newRow("with path") << "https://h.example/api"
                                   << "https://h.example/v1/me"
                                   << "https://h.example/api/auth/oauth2/token";
        QTest::newRow("trailing slash") << "https://h.example/api/"
                                        << "https://h.example/v1/me"
                                        << "https://h.example/api/auth/oauth2/token";
        QTest::newRow("port kept") << "http://127.0.0.1:5000"
                                   << "http://127.0.0.1:5000/v1/me"
                                   << "http://127.0.0.1:5000/auth/oauth2/token";
    }
    void resolution() {
        QFETCH(QString, base);
        QFETCH(QString, rest);
        QFETCH(QString, oauth);
        QCOMPARE(resolveAPIPath("/v1/me", QUrl(base)).toString(), rest);
        QCOMPARE(appendAPIPath("/auth/oauth2/token", QUrl(base)).toString(), oauth);
    }

    void queryKept() {
        // The query written into the path string carries through unchanged, and the base's /x path
        // is dropped.
        QCOMPARE(resolveAPIPath("/v1/conversations?limit=50&channel=chat_ui", QUrl("https://h.example/x"))
                     .toString(),
                 QString("https://h.example/v1/conversations?limit=50&channel=chat_ui"));
    }

    // The garbage base that makeAPIBaseURL lets through ends here: resolving against a relative
    // base yields an empty QUrl.
    void relativeBaseGivesNoURL() { QVERIFY(resolveAPIPath("/v1/me", QUrl("garbage")).isEmpty()); }
};

QTEST_GUILESS_MAIN(TestApiBaseURL)
#include "tst_apibaseurl.moc"
