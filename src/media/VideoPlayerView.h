#pragma once

#include "core/CancelToken.h"

#include <QByteArray>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QMediaPlayer;
class QSlider;
class QTemporaryFile;
class QToolButton;

namespace quelm {

class MediaLoader;
class Spinner;
class VideoPlayback;

// An inline video of an answer: a 16:9 area with a placeholder and spinner until a player
// exists, play/pause, seek, time and mute controls, and the caption under it. The media is
// fetched through MediaLoader (QtMultimedia cannot send our header) and handed to the
// player from a private file. Every appearance builds a new, paused player; hiding pauses it.
// The player comes from the video module, loaded on the first video that appears.
class VideoPlayerView : public QWidget {
    Q_OBJECT
public:
    VideoPlayerView(MediaLoader& media, const QUrl& url, const QString& caption, QWidget* parent = nullptr);
    ~VideoPlayerView() override;

    QUrl url() const { return m_url; }
    QString caption() const { return m_caption; }
    // A new URL is used at the next appearance; the current player stays.
    void setUrl(const QUrl& url);
    void setCaption(const QString& caption);

    QMediaPlayer* player() const;
    bool hasPlayer() const { return m_player != nullptr; }
    QWidget* playerArea() const { return m_area; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QCoro::Task<void> fetch(QUrl url, CancelToken cancel);
    void preparePlayer();
    void destroyPlayer();
    void updateControls();
    void togglePlay();
    void toggleMute();

    MediaLoader& m_media;
    QUrl m_url;
    QUrl m_fetchedURL;
    QString m_caption;
    bool m_fetched = false;
    bool m_fetchFailed = false;
    std::unique_ptr<QTemporaryFile> m_file; // the fetched media, kept for later appearances
    std::optional<CancelToken> m_fetching;

    QWidget* m_area;
    QWidget* m_placeholder;
    Spinner* m_spinner;
    QWidget* m_video = nullptr;
    QWidget* m_controls;
    QToolButton* m_play;
    QSlider* m_seek;
    QLabel* m_time;
    QToolButton* m_mute;
    QLabel* m_captionLabel;

    std::unique_ptr<VideoPlayback> m_player;
};

} // namespace quelm
