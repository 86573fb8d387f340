// The token decision for URLs that QUrl could not fully parse: their scheme, host and path may
// still look like the API's media path, but such a URL is not what a request goes to, so it is
// never vouched for.
#include "media/ResolvedMediaURL.h"

#include <QTest>

using namespace quelm;

namespace {
const QUrl kBase(QStringLiteral("https://api.example.com"));
}

class TestMediaURLsInvalid : public QObject {
    Q_OBJECT
private slots:
    void invalidURLsAreNotAuthorised_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("authorised");
        QTest::newRow("a valid media URL") << "https://api.example.com/v1/media/a.png" << true << true;
        QTest::newRow("line break in the query")
            << "https://api.example.com/v1/media/a.png?x\ny" << false << false;
        QTest::newRow("space in the path") << "https://api.example.com/v1/media/a b.png" << false << false;
        QTest::newRow("broken escape") << "https://api.example.com/v1/media/a%zz.png" << false << false;
    }
    void invalidURLsAreNotAuthorised() {
        QFETCH(QString, url);
        QFETCH(bool, valid);
        QFETCH(bool, authorised);
        const QUrl parsed(url, QUrl::StrictMode);
        QCOMPARE(parsed.isValid(), valid);
        QCOMPARE(isAuthorizedMediaURL(parsed, kBase), authorised);
    }
};

QTEST_GUILESS_MAIN(TestMediaURLsInvalid)
#include "tst_mediaurls_invalid.moc"
