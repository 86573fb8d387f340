/*
 * Shows an inline video: a 16:9 area with a placeholder and spinner stacked under the backend's
 * video output, a row of play, seek, time and mute controls, and an optional caption. When shown,
 * preparePlayer() first starts fetch(), which downloads the bytes through the MediaLoader into a
 * private temporary file and then calls preparePlayer() again. That second pass builds a player
 * from the video module and points it at the file. The two methods share m_fetching, m_fetched,
 * m_fetchedURL, m_fetchFailed and m_file, and updateControls() refreshes the controls from the
 * player after each change.
 */
#include "media/VideoPlayerView.h"

#include "media/MediaLoader.h"
#include "media/ResolvedMediaURL.h"
#include "media/VideoBackend.h"
#include "ui/Icons.h"
#include "ui/Spinner.h"
#include "ui/Style.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace quelm {

namespace {

constexpr qreal kRadius = 10;

// 125000 ms gives "2:05", and 3700 s gives "61:40". Negative times show "0:00".
QString formatTime(qint64 ms) {
    const qint64 s = std::max<qint64>(0, ms / 1000);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Keeps 16:9 at whatever width it gets; the placeholder and the video output lie on top of each
// other and fill it. It has no layout on purpose: a layout on it would answer the view's layout
// for its height (with the height of its contents), and this answer would never be asked.
class AspectArea : public QWidget {
public:
    explicit AspectArea(QWidget* parent)
        : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // 480 gives 270; integer division rounds down.
    int heightForWidth(int w) const override { return w * 9 / 16; }
    QSize sizeHint() const override { return {480, 270}; }

    // The layer takes the current area, and resizeEvent keeps it filling the area later.
    void addLayer(QWidget* layer) {
        layer->setParent(this);
        layer->setGeometry(rect());
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Every direct child (the placeholder and the video output) is stretched over the area.
        for (QWidget* layer : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            layer->setGeometry(rect());
        }
    }
};

class Placeholder : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        // A faint tint of the primary colour in a rounded shape.
        p.fillPath(path, Style::primary(0.06));
    }
};

QToolButton* controlButton(const QString& symbol, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(Icons::icon(symbol, 14, Style::secondary()));
    b->setIconSize(QSize(14, 14));
    // Tab focus only, so a click does not take the focus.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

VideoPlayerView::VideoPlayerView(MediaLoader& media, const QUrl& url, const QString& caption, QWidget* parent)
    : QWidget(parent)
    , m_media(media)
    , m_url(url)
    , m_caption(caption) {
    setObjectName(QStringLiteral("videoPlayer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* area = new AspectArea(this);
    m_area = area;
    m_area->setObjectName(QStringLiteral("videoArea"));
    m_placeholder = new Placeholder(m_area);
    m_placeholder->setObjectName(QStringLiteral("videoPlaceholder"));
    auto* centre = new QVBoxLayout(m_placeholder);
    m_spinner = new Spinner(20, m_placeholder);
    centre->addWidget(m_spinner, 0, Qt::AlignCenter);
    area->addLayer(m_placeholder);
    layout->addWidget(m_area);

    m_controls = new QWidget(this);
    m_controls->setObjectName(QStringLiteral("videoControls"));
    auto* row = new QHBoxLayout(m_controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_play = controlButton(QStringLiteral("play.fill"), m_controls);
    m_play->setObjectName(QStringLiteral("videoPlayButton"));
    m_play->setAccessibleName(tr("Play"));
    m_seek = new QSlider(Qt::Horizontal, m_controls);
    m_seek->setObjectName(QStringLiteral("videoSeek"));
    m_seek->setAccessibleName(tr("Position"));
    m_time = new QLabel(m_controls);
    m_time->setObjectName(QStringLiteral("videoTime"));
    m_time->setTextFormat(Qt::PlainText);
    m_time->setFont(Style::monoFont(11));
    Style::setTextColor(m_time, Style::secondary());
    m_mute = controlButton(QStringLiteral("speaker.wave.2.fill"), m_controls);
    m_mute->setObjectName(QStringLiteral("videoMuteButton"));
    m_mute->setAccessibleName(tr("Mute"));
    row->addWidget(m_play);
    row->addWidget(m_seek, 1);
    row->addWidget(m_time);
    row->addWidget(m_mute);
    layout->addWidget(m_controls);
    connect(m_play, &QToolButton::clicked, this, &VideoPlayerView::togglePlay);
    connect(m_mute, &QToolButton::clicked, this, &VideoPlayerView::toggleMute);
    // Only dragging seeks. updateControls() calls setValue(), and reacting to value changes would
    // seek the player back to its own position.
    connect(m_seek, &QSlider::sliderMoved, this, [this](int value) {
        if (m_player) {
            m_player->setPosition(value);
        }
    });

    m_captionLabel = new QLabel(this);
    m_captionLabel->setObjectName(QStringLiteral("videoCaption"));
    m_captionLabel->setTextFormat(Qt::PlainText);
    m_captionLabel->setWordWrap(true);
    m_captionLabel->setFont(Style::font(12));
    Style::setTextColor(m_captionLabel, Style::secondary());
    layout->addWidget(m_captionLabel);
    // With no player yet, the controls start disabled and show "0:00 / 0:00".
    setCaption(caption);
    updateControls();
}

VideoPlayerView::~VideoPlayerView() {
    // Cancelling lets the fetch coroutine return without touching the destroyed view.
    if (m_fetching) {
        m_fetching->cancel();
    }
    destroyPlayer();
}

QMediaPlayer* VideoPlayerView::player() const {
    return m_player ? m_player->mediaPlayer() : nullptr;
}

void VideoPlayerView::setUrl(const QUrl& url) {
    // Only stored here. The next preparePlayer() fetches again because m_fetchedURL no longer
    // matches.
    m_url = url;
}

void VideoPlayerView::setCaption(const QString& caption) {
    m_caption = caption;
    m_captionLabel->setText(caption);
    m_captionLabel->setVisible(!caption.isEmpty());
    m_area->setAccessibleName(caption.isEmpty() ? tr("Video") : caption);
}

void VideoPlayerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    preparePlayer();
}

void VideoPlayerView::hideEvent(QHideEvent* event) {
    // Hiding pauses but keeps the player and its position.
    if (m_player) {
        m_player->pause();
    }
    QWidget::hideEvent(event);
}

void VideoPlayerView::preparePlayer() {
    // First pass: fetch when nothing has been fetched, or when the fetch was for another URL. Only
    // one fetch runs at a time, and the module starts loading while the bytes download.
    if (!m_fetched || m_fetchedURL != m_url) {
        if (!m_fetching) {
            preloadVideoBackend();
            CancelToken cancel;
            m_fetching = cancel;
            fetch(m_url, cancel);
        }
        return;
    }
    // Any earlier player is dropped before a new one is made.
    destroyPlayer();
    VideoBackend* backend = videoBackend();
    if (!backend) {
        // Without the module the controls stay off and the placeholder stays.
        m_fetchFailed = true;
        updateControls();
        return;
    }
    // The output is made once and reused by later players.
    if (!m_video) {
        m_video = backend->createOutput(m_area);
        m_video->setObjectName(QStringLiteral("videoOutput"));
        static_cast<AspectArea*>(m_area)->addLayer(m_video);
    }
    m_player = backend->createPlayback(m_video);
    // After a failure the player gets no source, and the controls stay disabled.
    if (!m_fetchFailed && m_file) {
        // Never autoplays: the user starts it with the controls.
        m_player->setSource(QUrl::fromLocalFile(m_file->fileName()));
    }
    m_player->setChangeHandler([this] { updateControls(); });
    // The placeholder is hidden even when the player has no source.
    m_placeholder->hide();
    m_video->show();
    updateControls();
}

QCoro::Task<void> VideoPlayerView::fetch(QUrl url, CancelToken cancel) {
    QPointer<VideoPlayerView> self(this);
    std::optional<QByteArray> data;
    // The token is decided by the endpoint rule for this URL, since the URL is already an endpoint
    // or plain http(s) URL.
    const auto authed = isAuthorizedMediaURL(url);
    try {
        // The call stays out of the co_await expression: g++ 12 destroys temporaries of
        // such an expression twice.
        auto fetch = m_media.data(ResolvedMediaURL{url, authed}, cancel);
        data = co_await std::move(fetch);
    } catch (const std::exception&) {
        data.reset();
    }
    // Nothing is touched if the view is gone or this fetch was cancelled.
    if (!self || cancel.isCancelled()) {
        co_return;
    }
    m_fetching.reset();
    m_fetchedURL = url;
    m_fetched = true;
    // Any exception counts as failure, but the URL is still marked fetched, so showing the view
    // again does not retry it.
    m_fetchFailed = !data.has_value();
    // Dropping the previous QTemporaryFile removes its file, since auto-remove is on by default.
    m_file.reset();
    if (data) {
        // The backend reads from a file of our own (the player cannot send our header, and
        // reading from memory is not reliable in the GStreamer backend). Private: 0600, in
        // the app's cache folder, removed with the view.
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/media");
        QDir().mkpath(folder);
        // QTemporaryFile replaces the XXXXXX with a unique name.
        auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/video-XXXXXX"));
        // A failed open, a short write or a failed flush also counts as failure; the file is then
        // dropped with its object.
        if (file->open() && file->write(*data) == data->size() && file->flush()) {
            m_file = std::move(file);
        } else {
            m_fetchFailed = true;
        }
    }
    // A hidden view builds its player at the next showEvent instead.
    if (isVisible()) {
        preparePlayer();
    }
}

void VideoPlayerView::destroyPlayer() {
    m_player.reset();
}

void VideoPlayerView::togglePlay() {
    if (!m_player) {
        return;
    }
    if (m_player->isPlaying()) {
        m_player->pause();
    } else {
        m_player->play();
    }
}

void VideoPlayerView::toggleMute() {
    if (!m_player) {
        return;
    }
    m_player->setMuted(!m_player->isMuted());
}

void VideoPlayerView::updateControls() {
    // Controls work only with a player and a fetched file.
    const bool usable = m_player && !m_fetchFailed;
    m_play->setEnabled(usable);
    m_seek->setEnabled(usable);
    m_mute->setEnabled(usable);
    const bool playing = m_player && m_player->isPlaying();
    m_play->setIcon(Icons::icon(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), 14,
                                Style::secondary()));
    m_play->setAccessibleName(playing ? tr("Pause") : tr("Play"));
    const bool muted = m_player && m_player->isMuted();
    m_mute->setIcon(
        Icons::icon(muted ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill"), 14,
                    Style::secondary()));
    m_mute->setAccessibleName(muted ? tr("Unmute") : tr("Mute"));
    const qint64 duration = m_player ? m_player->duration() : 0;
    const qint64 position = m_player ? m_player->position() : 0;
    // Before the duration is known, the slider range is 0..0.
    m_seek->setRange(0, int(std::max<qint64>(0, duration)));
    // A slider being dragged is not moved back to the playing position.
    if (!m_seek->isSliderDown()) {
        m_seek->setValue(int(position));
    }
    m_time->setText(formatTime(position) + QStringLiteral(" / ") + formatTime(duration));
}

} // namespace quelm
