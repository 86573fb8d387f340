#include "shell/SingleInstance.h"

#include <QFile>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quelm;

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void linksFromArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("none") << QStringList{"quelm"} << QStringList{};
        QTest::newRow("one link") << QStringList{"quelm", "quelm://new?text=hello"}
                                  << QStringList{"quelm://new?text=hello"};
        QTest::newRow("scheme case") << QStringList{"quelm", "QUELM://chat/abc"}
                                     << QStringList{"quelm://chat/abc"};
        QTest::newRow("program name is no link") << QStringList{"quelm://new"} << QStringList{};
        QTest::newRow("other schemes and words dropped")
            << QStringList{"quelm", "https://example.com", "--flag", "file:///etc/passwd", "quelm://chat/x"}
            << QStringList{"quelm://chat/x"};
    }
    void linksFromArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, links);
        QStringList got;
        for (const QUrl& url : SingleInstance::linksFromArguments(arguments)) {
            got << url.toString();
        }
        QCOMPARE(got, links);
    }

    // The second start delivers its links to the first, which reports them, and is told to end.
    void secondStartForwardsLinks_data() {
        QTest::addColumn<QStringList>("links");
        QTest::newRow("no links") << QStringList{};
        QTest::newRow("two links") << QStringList{"quelm://new?text=hello%20world", "quelm://chat/c-1"};
    }
    void secondStartForwardsLinks() {
        QFETCH(QStringList, links);
        QTemporaryDir dir;
        const QString name = dir.filePath("instance");

        SingleInstance first(name);
        QSignalSpy primary(&first, &SingleInstance::becamePrimary);
        QSignalSpy received(&first, &SingleInstance::linksReceived);
        first.start({});
        QTRY_COMPARE(primary.count(), 1);
        QVERIFY(first.isPrimary());

        QList<QUrl> urls;
        for (const QString& link : links) {
            urls << QUrl(link);
        }
        SingleInstance second(name);
        QSignalSpy forwarded(&second, &SingleInstance::forwarded);
        QSignalSpy secondPrimary(&second, &SingleInstance::becamePrimary);
        second.start(urls);
        QTRY_COMPARE(forwarded.count(), 1);
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).value<QList<QUrl>>(), urls);
        QCOMPARE(secondPrimary.count(), 0);
        QVERIFY(!second.isPrimary());
    }

    // A socket file left behind by an instance that ended badly does not block the next start.
    void staleSocketIsReplaced() {
        QTemporaryDir dir;
        const QString name = dir.filePath("instance");
        {
            QFile stale(name);
            QVERIFY(stale.open(QIODevice::WriteOnly));
        }
        SingleInstance instance(name);
        QSignalSpy primary(&instance, &SingleInstance::becamePrimary);
        instance.start({});
        QTRY_COMPARE(primary.count(), 1);
        QVERIFY(instance.isPrimary());
    }

    // Only links of our scheme get through, whatever a client sends.
    void foreignLinksAreDropped() {
        QTemporaryDir dir;
        const QString name = dir.filePath("instance");
        SingleInstance first(name);
        QSignalSpy primary(&first, &SingleInstance::becamePrimary);
        QSignalSpy received(&first, &SingleInstance::linksReceived);
        first.start({});
        QTRY_COMPARE(primary.count(), 1);

        SingleInstance second(name);
        QSignalSpy forwarded(&second, &SingleInstance::forwarded);
        second.start({QUrl("https://example.com/x"), QUrl("quelm://new")});
        QTRY_COMPARE(forwarded.count(), 1);
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).value<QList<QUrl>>(), QList<QUrl>{QUrl("quelm://new")});
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
