#pragma once

#include <QObject>
#include <QtPlugin>

#include <functional>
#include <memory>

class QMediaPlayer;
class QUrl;
class QWidget;

namespace quelm {

// One player of an inline video. The implementation lives in the video module, the only part
// of the app that links Qt Multimedia: most sessions never show a video, and Qt Multimedia
// maps a dozen libraries (audio, codecs) into the process at start-up when linked directly.
class VideoPlayback {
public:
    virtual ~VideoPlayback() = default;

    // Never autoplays: a new player is paused until play().
    virtual void setSource(const QUrl& file) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    virtual qint64 duration() const = 0; // ms
    virtual qint64 position() const = 0; // ms
    virtual void setPosition(qint64 ms) = 0;
    virtual bool isMuted() const = 0;
    virtual void setMuted(bool muted) = 0;
    // Called after each change of state, duration or position.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
    // The Qt Multimedia player itself, for tests that follow its media status.
    virtual QMediaPlayer* mediaPlayer() const = 0;
};

// What the video module offers: video outputs, and players that draw into one.
class VideoBackend {
public:
    virtual ~VideoBackend() = default;

    virtual QWidget* createOutput(QWidget* parent) = 0;
    virtual std::unique_ptr<VideoPlayback> createPlayback(QWidget* output) = 0;
};

// The video module's backend, loaded on the first call; nullptr (said once on stderr) when the
// module cannot be loaded.
VideoBackend* videoBackend();
// Starts loading the module's libraries off the GUI thread, once, so that the first
// videoBackend() finds them loaded.
void preloadVideoBackend();

} // namespace quelm
