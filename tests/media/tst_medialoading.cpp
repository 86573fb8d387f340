// Images and videos of answers fetched from the development service: which requests carry
// the bearer token, redirects, failures, and a video that loads without playing.
#include "media/MediaImageView.h"
#include "media/MediaLoader.h"
#include "media/VideoPlayerView.h"
#include "devservice/DevService.h"
#include "service/APIBaseURL.h"
#include "service/HTTP.h"
#include "support/TestSupport.h"
#include "ui/Motion.h"

#include <QFile>
#include <QLabel>
#include <QMediaPlayer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quelm;

// Runs the media views against a local development service that is started once for all slots.
// init gives each slot a fresh token, an empty request log and no scripted responses, so every
// slot's request counts start at zero.
class TestMediaLoading : public QObject {
    Q_OBJECT
private:
    // The local service that answers media requests, records each request it receives, and can be
    // scripted per method and path.
    dev::DevService m_service;
    // Base URL reported by the service. It is also set as the API base URL, so media: references
    // resolve to it.
    QString m_base;
    // Same port as the service, so requests to it arrive, but the tests expect it to count as
    // another origin and get no Authorization header.
    QString m_foreign; // the same service reached under another host name
    // Current token. It is cleared by withoutTokenNoHeader until the next init issues a new one.
    std::optional<QString> m_token;
    // The loader asks this lambda for the token. withoutTokenNoHeader resets m_token after
    // construction and expects no header, so the tests rely on the token being read when a request
    // is made.
    MediaLoader m_media{[this] { return m_token; }};

    // Shows an image view for raw and waits for its load to end.
    MediaImageView::LoadPhase load(const QString& raw) {
        // An empty string becomes a null QUrl, which is how the absent row reaches the view.
        MediaImageView view(m_media, raw.isEmpty() ? QUrl() : QUrl(raw));
        view.resize(400, 300);
        view.show();
        // Waits up to 10 seconds for the phase to leave Loading. On timeout Loading is returned,
        // which fails any comparison against Image or Failure.
        if (!QTest::qWaitFor([&] { return view.phase() != MediaImageView::LoadPhase::Loading; }, 10000)) {
            return MediaImageView::LoadPhase::Loading;
        }
        return view.phase();
    }

    // Only GET requests logged for this exact path since the last clearLog.
    std::vector<dev::LoggedRequest> requestsTo(const std::string& path) const {
        return m_service.requests("GET", path);
    }

    // A response holding only a status and a Location header: 302 by default, or another status
    // such as the 307 and 301 used for multi-hop redirects.
    static dev::ScriptedResponse redirect(const QString& location, int status = 302) {
        dev::ScriptedResponse r;
        r.status = status;
        r.headers = {{"Location", location.toStdString()}};
        return r;
    }

private slots:
    void initTestCase() {
        // Sets the motion scale to 0 before any view is created.
        Motion::setScale(0);
        const int port = m_service.start();
        QVERIFY(port > 0);
        m_base = QString::fromStdString(m_service.baseUrl());
        // Same port, other host name: it reaches the same service but counts as a different origin
        // for the header rules.
        m_foreign = QStringLiteral("http://localhost:%1").arg(port);
        // Set before apiBaseURL is read; the comparison confirms it took effect.
        qputenv("QUELM_API_BASE_URL", m_base.toUtf8());
        QCOMPARE(apiBaseURL().toString(), m_base);
    }

    // A new token per slot, then the log and scripts are cleared so earlier requests and responses
    // cannot leak into this slot's counts.
    void init() {
        m_token = QString::fromStdString(m_service.issueTokens().first);
        m_service.clearLog();
        m_service.clearScripts();
    }

    void cleanupTestCase() {
        // Drops pooled connections before the service stops.
        HTTP::manager().clearConnectionCache();
        m_service.stop();
    }

    // A media: reference resolves under /v1/media/ on the API base and carries "Bearer " plus the
    // current token.
    void mediaReferenceCarriesTheToken() {
        QCOMPARE(load(QStringLiteral("media:diagrams/a.png")), MediaImageView::LoadPhase::Image);
        const auto log = requestsTo("/v1/media/diagrams/a.png");
        QCOMPARE(log.size(), size_t(1));
        QCOMPARE(QString::fromStdString(log[0].header("Authorization")),
                 QStringLiteral("Bearer ") + *m_token);
    }

    // Only the API origin with the media path gets the header. The service refuses the other rows,
    // so the view ends in Failure.
    void headerOnlyForTheMediaPathOfTheAPIOrigin_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withHeader");
        QTest::addColumn<MediaImageView::LoadPhase>("phase");
        QTest::newRow("API origin, media path")
            << m_base + "/v1/media/b.png"
            << "/v1/media/b.png" << true << MediaImageView::LoadPhase::Image;
        QTest::newRow("another host name")
            << m_foreign + "/v1/media/b.png"
            << "/v1/media/b.png" << false << MediaImageView::LoadPhase::Failure;
        QTest::newRow("API origin, another path") << m_base + "/v1/me"
                                                  << "/v1/me" << false << MediaImageView::LoadPhase::Failure;
    }
    void headerOnlyForTheMediaPathOfTheAPIOrigin() {
        QFETCH(QString, raw);
        QFETCH(QString, path);
        QFETCH(bool, withHeader);
        QFETCH(MediaImageView::LoadPhase, phase);
        QCOMPARE(load(raw), phase);
        const auto log = requestsTo(path.toStdString());
        // Exactly one request per row means a missing header leads to no retry.
        QCOMPARE(log.size(), size_t(1));
        QCOMPARE(log[0].hasHeader("Authorization"), withHeader);
    }

    void withoutTokenNoHeader() {
        // With no token the request is still sent, just without a header. The service answers 401,
        // which shows as Failure.
        m_token.reset();
        QCOMPARE(load(QStringLiteral("media:c.png")), MediaImageView::LoadPhase::Failure); // 401
        const auto log = requestsTo("/v1/media/c.png");
        QCOMPARE(log.size(), size_t(1));
        QVERIFY(!log[0].hasHeader("Authorization"));
    }

    // Rows the view must treat as failure: error statuses, a 304 with no body, and 200 responses
    // whose body is not an image despite the image content type.
    void failuresShowImageUnavailable_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("404") << 404 << QByteArray("{}") << QByteArray("application/json");
        QTest::newRow("500") << 500 << QByteArray("oops") << QByteArray("text/plain");
        QTest::newRow("304") << 304 << QByteArray() << QByteArray("image/png");
        QTest::newRow("200 but no image") << 200 << QByteArray("<html>hi</html>") << QByteArray("image/png");
        QTest::newRow("200 empty") << 200 << QByteArray() << QByteArray("image/png");
    }
    void failuresShowImageUnavailable() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        dev::ScriptedResponse r;
        r.status = status;
        r.body = body.toStdString();
        r.contentType = type.toStdString();
        m_service.script("GET", "/v1/media/bad.png", r);
        MediaImageView view(m_media, QUrl(QStringLiteral("media:bad.png")));
        view.show();
        // The load finishes asynchronously, so the phase is polled while events run.
        QTRY_COMPARE(view.phase(), MediaImageView::LoadPhase::Failure);
        // The unavailable label is found by object name and must be visible, and the view's
        // accessible name must change to match.
        auto* label = view.findChild<QWidget*>(QStringLiteral("imageUnavailable"));
        QVERIFY(label && label->isVisible());
        QCOMPARE(view.accessibleName(), QStringLiteral("Image unavailable"));
    }

    // References that must be refused before any request: absent, empty media path, dot-dot
    // escape, relative, and file URLs.
    void refusedReferencesMakeNoRequest_data() {
        QTest::addColumn<QString>("raw");
        QTest::newRow("absent") << QString();
        QTest::newRow("empty media reference") << "media:";
        QTest::newRow("dot-dot") << "media:../../v1/me";
        QTest::newRow("relative") << "a.png";
        QTest::newRow("file") << "file:///etc/hosts";
    }
    void refusedReferencesMakeNoRequest() {
        QFETCH(QString, raw);
        QCOMPARE(load(raw), MediaImageView::LoadPhase::Failure);
        // requests() with no filter counts requests of any method and path, so any attempt would
        // show up.
        QCOMPARE(m_service.requests().size(), size_t(0));
    }

    // The first hop, to the API origin, carries the header. The redirect target on the other host
    // name must not, and the service refuses it there.
    void crossOriginRedirectDropsTheHeader() {
        m_service.script("GET", "/v1/media/moved.png", redirect(m_foreign + "/v1/media/a.png"));
        QCOMPARE(load(QStringLiteral("media:moved.png")), MediaImageView::LoadPhase::Failure); // 401 there
        QVERIFY(requestsTo("/v1/media/moved.png").at(0).hasHeader("Authorization"));
        const auto hop = requestsTo("/v1/media/a.png");
        QCOMPARE(hop.size(), size_t(1));
        QVERIFY(!hop[0].hasHeader("Authorization"));
    }

    void headerDoesNotComeBackOnALaterHop() {
        // Once a hop leaves the API origin the header stays off, even when the next redirect comes
        // back to the base: first to foreign second (307), then to base third (301).
        m_service.script("GET", "/v1/media/first.png", redirect(m_foreign + "/v1/media/second.png", 307));
        m_service.script("GET", "/v1/media/second.png", redirect(m_base + "/v1/media/third.png", 301));
        QCOMPARE(load(QStringLiteral("media:first.png")), MediaImageView::LoadPhase::Failure);
        QVERIFY(!requestsTo("/v1/media/second.png").at(0).hasHeader("Authorization"));
        QVERIFY(!requestsTo("/v1/media/third.png").at(0).hasHeader("Authorization"));
    }

    void sameOriginRedirectKeepsTheHeader() {
        // A relative Location stays on the same origin, so the header is kept and the image loads.
        m_service.script("GET", "/v1/media/old.png", redirect(QStringLiteral("/v1/media/new.png")));
        QCOMPARE(load(QStringLiteral("media:old.png")), MediaImageView::LoadPhase::Image);
        QVERIFY(requestsTo("/v1/media/new.png").at(0).hasHeader("Authorization"));
    }

    void redirectToAnotherSchemeIsNotFollowed() {
        // A redirect to the file scheme is not followed, and the load fails.
        m_service.script("GET", "/v1/media/odd.png", redirect(QStringLiteral("file:///etc/hosts")));
        QCOMPARE(load(QStringLiteral("media:odd.png")), MediaImageView::LoadPhase::Failure);
    }

    // A new source keeps the loaded image on screen while its request is held at the gate. Only
    // after the gate opens and the 404 arrives does the phase become Failure.
    void newSourceKeepsTheOldImageUntilItsResult() {
        MediaImageView view(m_media, QUrl(QStringLiteral("media:one.png")));
        view.resize(300, 200);
        view.show();
        QTRY_COMPARE(view.phase(), MediaImageView::LoadPhase::Image);
        auto held = std::make_shared<dev::Gate>();
        dev::ScriptedResponse missing;
        missing.status = 404;
        missing.gate = held;
        m_service.script("GET", "/v1/media/two.png", missing);
        view.setRawURL(QUrl(QStringLiteral("media:two.png")));
        // waiting() reaching 1 shows the request is at the service, so the phase check below
        // happens while it is still pending.
        QTRY_COMPARE(held->waiting(), 1);
        QCOMPARE(view.phase(), MediaImageView::LoadPhase::Image);
        held->open();
        QTRY_COMPARE(view.phase(), MediaImageView::LoadPhase::Failure);
        // The same source again is not fetched again.
        view.setRawURL(QUrl(QStringLiteral("media:two.png")));
        // Gives any request caused by the repeated setRawURL a chance to reach the log before the
        // count is checked.
        test::waitForRequestsSent(m_service);
        QCOMPARE(requestsTo("/v1/media/two.png").size(), size_t(1));
    }

    // Generates a one-second 64 by 36 WebM clip with ffmpeg in a temporary directory and serves
    // it. The player must load it stopped at position 0, using a single request that carries the
    // bearer header.
    void videoLoadsPausedWithTheHeader() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("clip.webm"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      "testsrc=size=64x36:rate=10", "-t", "1", "-c:v", "libvpx", file});
        // waitForFinished also returns false if ffmpeg could not be started, so a missing tool
        // fails here.
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        dev::ScriptedResponse clip;
        clip.body = f.readAll().toStdString();
        clip.contentType = "video/webm";
        m_service.script("GET", "/v1/media/clips/demo.webm", clip);

        VideoPlayerView view(m_media, QUrl(m_base + QStringLiteral("/v1/media/clips/demo.webm")),
                             QStringLiteral("Demo"));
        view.resize(480, 360);
        // The caption becomes the player area's accessible name before the view is shown.
        QCOMPARE(view.playerArea()->accessibleName(), QStringLiteral("Demo"));
        view.show();
        QTRY_VERIFY(view.hasPlayer());
        QMediaPlayer* player = view.player();
        // Waits up to 15 seconds for the media to load.
        QTRY_COMPARE_WITH_TIMEOUT(player->mediaStatus(), QMediaPlayer::LoadedMedia, 15000);
        QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
        QCOMPARE(player->position(), qint64(0));
        const auto log = requestsTo("/v1/media/clips/demo.webm");
        QCOMPARE(log.size(), size_t(1));
        QCOMPARE(QString::fromStdString(log[0].header("Authorization")),
                 QStringLiteral("Bearer ") + *m_token);

        // Leaving pauses; coming back gives a new paused player, without fetching again.
        player->play();
        view.hide();
        QVERIFY(player->playbackState() != QMediaPlayer::PlayingState);
        view.show();
        // The new player is compared against the old pointer, so reusing the paused player would
        // fail.
        QTRY_VERIFY(view.player() && view.player() != player);
        QCOMPARE(view.player()->playbackState(), QMediaPlayer::StoppedState);
        QCOMPARE(requestsTo("/v1/media/clips/demo.webm").size(), size_t(1));
    }

    // No caption gives the accessible name Video. A caption is shown as written, with neither
    // Markdown nor HTML rendered.
    void videoCaption_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("label");
        QTest::newRow("none") << QString() << QStringLiteral("Video");
        QTest::newRow("markdown stays literal")
            << QStringLiteral("**Demo** <b>x</b>") << QStringLiteral("**Demo** <b>x</b>");
    }
    void videoCaption() {
        QFETCH(QString, caption);
        QFETCH(QString, label);
        // The view is never shown, so only its labels and sizing are checked.
        VideoPlayerView view(m_media, QUrl(m_base + QStringLiteral("/v1/media/none.mp4")), caption);
        QCOMPARE(view.playerArea()->accessibleName(), label);
        auto* line = view.findChild<QLabel*>(QStringLiteral("videoCaption"));
        QVERIFY(line);
        // isVisibleTo is relative to the unshown view: the caption line is hidden exactly when the
        // caption is empty.
        QCOMPARE(line->isVisibleTo(&view), !caption.isEmpty());
        QCOMPARE(line->text(), caption);
        QCOMPARE(line->textFormat(), Qt::PlainText);
        // 16:9 before any player exists.
        QCOMPARE(view.playerArea()->heightForWidth(320), 180);
    }
};

// QTEST_MAIN supplies main. The moc include is needed because this Q_OBJECT class lives in the
// .cpp file.
QTEST_MAIN(TestMediaLoading)
#include "tst_medialoading.moc"
