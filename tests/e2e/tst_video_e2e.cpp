// An answer with a video in the real binary: the video area has the 16:9 shape as the window
// draws it, while the video is still being fetched (the placeholder) and once the player exists.

#include "support/AppSession.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quelm;
using namespace quelm::test;

class TestVideoE2E : public QObject {
    Q_OBJECT
    AppSession m_session;

    static std::string frame(const QJsonObject& object) {
        return "data: " + QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
    }

    // The width and height of the last drawn video area with the player or its placeholder in it,
    // once there is one; invalid if none came.
    QSize drawnArea(const QString& filling) {
        const QString line = m_session.latestLine("[StateTrace] videoArea " + filling);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("videoArea \\w+ (\\d+) (\\d+)$")).match(line);
        return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
    }

    static QString sizeText(const QSize& size) {
        return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    }

    // 16:9 within the pixel a height rounded to whole pixels may lose.
    static bool sixteenByNine(const QSize& size) {
        return size.width() > 100 && qAbs(size.height() - size.width() * 9.0 / 16.0) <= 1.0;
    }

private slots:
    void initTestCase() { QUELM_SKIP_UNLESS_USABLE(m_session); }
    void cleanupTestCase() { m_session.stop(); }

    void areaKeepsItsShape() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("clip.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      "testsrc=size=320x180:rate=25", "-t", "2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                      "-movflags", "+faststart", file});
        QVERIFY(ffmpeg.waitForFinished(patience(60000)));
        QCOMPARE(ffmpeg.exitCode(), 0);
        QFile clipFile(file);
        QVERIFY(clipFile.open(QIODevice::ReadOnly));

        // The video is held until the placeholder has been measured.
        const auto held = std::make_shared<dev::Gate>();
        dev::ScriptedResponse clip;
        clip.body = clipFile.readAll().toStdString();
        clip.contentType = "video/mp4";
        clip.gate = held;
        m_session.service().script("GET", "/v1/media/clips/demo.mp4", clip);

        dev::ScriptedResponse answer;
        answer.contentType = "text/event-stream";
        answer.headers.push_back({"x-conversation-id", "conv-video"});
        for (const QString& delta :
             {QStringLiteral("Here is the recording:\n\n"),
              QStringLiteral("[Demo](media:clips/demo.mp4)\n\n"), QStringLiteral("It lasts two seconds.")}) {
            answer.chunks.push_back(frame({{"type", "text-delta"}, {"delta", delta}}));
        }
        answer.chunks.push_back(frame({{"type", "finish"}}));
        answer.times = 1;
        m_session.service().script("POST", "/v1/chat", answer);

        QVERIFY2(m_session.startSignedIn(), qPrintable(m_session.log()));
        QVERIFY2(m_session.ask(QStringLiteral("Show me the recording")),
                 qPrintable(m_session.log().right(2000)));

        QVERIFY2(QTest::qWaitFor([&] { return held->waiting() == 1; }, patience(30000)),
                 qPrintable(m_session.log().right(2000)));
        // Measured once the window has settled.
        QVERIFY(m_session.screenshot("video-placeholder.png"));
        const QSize placeholder = drawnArea(QStringLiteral("placeholder"));
        QVERIFY2(sixteenByNine(placeholder), qPrintable(sizeText(placeholder)));

        held->open();
        QVERIFY2(!m_session.latestLine("[StateTrace] videoArea player").isEmpty(),
                 qPrintable(m_session.log().right(2000)));
        QVERIFY(m_session.screenshot("video-player.png"));
        const QSize player = drawnArea(QStringLiteral("player"));
        QVERIFY2(sixteenByNine(player), qPrintable(sizeText(player) + "\n" + m_session.log().right(2000)));
        QCOMPARE(player, placeholder);
    }
};

QTEST_GUILESS_MAIN(TestVideoE2E)
#include "tst_video_e2e.moc"
