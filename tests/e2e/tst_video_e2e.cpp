// An answer with a video in the real binary: the video area has the 16:9 shape as the window
// draws it, while the video is still being fetched (the placeholder) and once the player exists,
// and the picture fills the area where the window draws it.

#include "support/AppSession.h"

#include <QColor>
#include <QFile>
#include <QImage>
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

    // The last drawn video area with the player or its placeholder in it, on the screen, once
    // there is one; invalid if none came.
    QRect drawnArea(const QString& filling) {
        const QString line = m_session.latestLine("[StateTrace] videoArea " + filling);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("videoArea \\w+ (-?\\d+) (-?\\d+) (\\d+) (\\d+)$")).match(line);
        return m.hasMatch() ? QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                    m.captured(4).toInt())
                            : QRect();
    }

    // The first point of a grid over the area, inside its rounded corners, whose colour on the
    // screenshot is further than `tolerance` from `expected`; empty if none is.
    static QString offColour(const QImage& screen, const QRect& area, const QColor& expected, int tolerance) {
        constexpr int steps = 6;
        for (int i = 0; i <= steps; ++i) {
            for (int j = 0; j <= steps; ++j) {
                const QPoint at(area.left() + area.width() * (1 + 18 * i / steps) / 20,
                                area.top() + area.height() * (1 + 18 * j / steps) / 20);
                const QColor seen = screen.pixelColor(at);
                if (qAbs(seen.red() - expected.red()) > tolerance ||
                    qAbs(seen.green() - expected.green()) > tolerance ||
                    qAbs(seen.blue() - expected.blue()) > tolerance) {
                    return QStringLiteral("%1 at %2,%3 in %4,%5 %6x%7")
                        .arg(seen.name())
                        .arg(at.x())
                        .arg(at.y())
                        .arg(area.x())
                        .arg(area.y())
                        .arg(area.width())
                        .arg(area.height());
                }
            }
        }
        return {};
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

    void areaKeepsItsShapeAndShowsThePicture() {
        // One colour, far from any of the window's, so that the screen tells where the picture is;
        // its compression may shift it a little.
        const QColor colour(0x2e, 0x8b, 0x57);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("clip.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      "color=c=" + colour.name() + ":size=320x180:rate=25", "-t", "60", "-c:v", "libx264",
                      "-pix_fmt", "yuv420p", "-movflags", "+faststart", file});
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
              QStringLiteral("[Demo](media:clips/demo.mp4)\n\n"), QStringLiteral("It lasts a minute.")}) {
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
        const QRect placeholder = drawnArea(QStringLiteral("placeholder"));
        QVERIFY2(sixteenByNine(placeholder.size()), qPrintable(sizeText(placeholder.size())));

        held->open();
        QVERIFY2(!m_session.latestLine("[StateTrace] videoArea player").isEmpty(),
                 qPrintable(m_session.log().right(2000)));
        QVERIFY(m_session.screenshot("video-player.png"));
        const QRect player = drawnArea(QStringLiteral("player"));
        QVERIFY2(sixteenByNine(player.size()),
                 qPrintable(sizeText(player.size()) + "\n" + m_session.log().right(2000)));
        QCOMPARE(player, placeholder);
        // Before the first frame the player fills the area evenly: nothing of the placeholder or
        // of the rows behind is left in it.
        const QImage paused(m_session.artifactsPath() + QStringLiteral("/video-player.png"));
        QVERIFY(!paused.isNull());
        const QString uneven = offColour(paused, player, paused.pixelColor(player.center()), 8);
        QVERIFY2(uneven.isEmpty(), qPrintable(uneven));

        // Played from its control (it never starts on its own), long enough to be seen playing.
        // Tab walks to the control through the transcript in reading order, scrolling each control
        // it passes into view, so the area is read again where it is drawn now.
        QVERIFY2(m_session.press(QStringLiteral("videoPlayButton")), qPrintable(m_session.log().right(2000)));
        QString off;
        const bool shown = QTest::qWaitFor(
            [&] {
                const QImage screen(m_session.artifactsPath() + QStringLiteral("/video-playing.png"));
                const QRect playing = drawnArea(QStringLiteral("player"));
                off = screen.isNull() ? QStringLiteral("no screenshot") : offColour(screen, playing, colour, 24);
                return off.isEmpty() || !m_session.screenshot("video-playing.png");
            },
            patience(30000));
        QVERIFY2(shown && off.isEmpty(), qPrintable(off));
        QCOMPARE(drawnArea(QStringLiteral("player")).size(), player.size());
    }
};

QTEST_GUILESS_MAIN(TestVideoE2E)
#include "tst_video_e2e.moc"
