// The video module: Qt Multimedia behind the VideoBackend interface, loaded by the app on its
// first video. It links nothing of quelm but the interface header.
#include "VideoFrameView.h"
#include "media/VideoBackend.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace quelm {

namespace {

class MediaPlayback : public VideoPlayback {
public:
    explicit MediaPlayback(VideoFrameView* output)
        : m_player(new QMediaPlayer)
        , m_audio(new QAudioOutput(m_player)) {
        m_player->setAudioOutput(m_audio);
        m_player->setVideoSink(output->sink());
        const auto notify = [this] { changed(); };
        QObject::connect(m_player, &QMediaPlayer::playbackStateChanged, m_player, notify);
        QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, m_player, notify);
        QObject::connect(m_player, &QMediaPlayer::durationChanged, m_player, notify);
        QObject::connect(m_player, &QMediaPlayer::positionChanged, m_player, notify);
    }

    ~MediaPlayback() override {
        // The GStreamer backend can crash when a player is destroyed with a source set; a
        // later deletion lets the backend's queued work for this player run out first.
        QObject::disconnect(m_player, nullptr, m_player, nullptr);
        m_player->stop();
        m_player->setSource(QUrl());
        m_player->setVideoOutput(static_cast<QObject*>(nullptr));
        m_player->deleteLater();
    }

    void setSource(const QUrl& file) override { m_player->setSource(file); }
    void play() override { m_player->play(); }
    void pause() override { m_player->pause(); }
    bool isPlaying() const override { return m_player->playbackState() == QMediaPlayer::PlayingState; }
    qint64 duration() const override { return m_player->duration(); }
    qint64 position() const override { return m_player->position(); }
    void setPosition(qint64 ms) override { m_player->setPosition(ms); }
    bool isMuted() const override { return m_audio->isMuted(); }
    void setMuted(bool muted) override {
        m_audio->setMuted(muted);
        changed();
    }
    void setChangeHandler(std::function<void()> handler) override { m_changed = std::move(handler); }
    QMediaPlayer* mediaPlayer() const override { return m_player; }

private:
    void changed() {
        if (m_changed) {
            m_changed();
        }
    }

    QMediaPlayer* m_player;
    QAudioOutput* m_audio;
    std::function<void()> m_changed;
};

} // namespace

class VideoModule : public VideoBackend {
public:
    QWidget* createOutput(QWidget* parent) override { return new VideoFrameView(parent); }
    std::unique_ptr<VideoPlayback> createPlayback(QWidget* output) override {
        // Outputs come from createOutput() alone.
        return std::make_unique<MediaPlayback>(static_cast<VideoFrameView*>(output));
    }
};

} // namespace quelm

// The module's one entry, found by name when the app loads it.
extern "C" Q_DECL_EXPORT quelm::VideoBackend* quelmVideoBackend() {
    static quelm::VideoModule backend;
    return &backend;
}
