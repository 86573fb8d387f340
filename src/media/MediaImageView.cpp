/*
 * Shows one image reference as a widget in one of three phases: a centred spinner, the decoded
 * image drawn at the widget's width with rounded corners, or an icon and "Image unavailable" row.
 * Loading starts when the widget is shown and is cancelled when it is hidden, destroyed or given a
 * new URL. load() resolves the URL, fetches the bytes through the MediaLoader and decodes them.
 * The events and the coroutine share the phase, the image and the m_loaded/m_running pair, and
 * setPhase() places the children and asks for new geometry.
 */
#include "media/MediaImageView.h"

#include "media/MediaLoader.h"
#include "media/ResolvedMediaURL.h"
#include "ui/Icons.h"
#include "ui/Spinner.h"
#include "ui/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <exception>

namespace quelm {

namespace {
// Width hinted while loading or failed, before an image width is known.
constexpr int kLoadingMaxWidth = 360;
// Height reserved while loading; the spinner is centred vertically inside it.
constexpr int kLoadingMinHeight = 120;
constexpr qreal kCornerRadius = 10;
} // namespace

// Starts in the Loading phase (the field's default) but fetches nothing until shown; the failure
// row is built up front and kept hidden.
MediaImageView::MediaImageView(MediaLoader& media, const QUrl& rawURL, QWidget* parent)
    : QWidget(parent)
    , m_media(media)
    , m_rawURL(rawURL) {
    setObjectName(QStringLiteral("mediaImage"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_spinner = new Spinner(20, this);

    m_failure = new QWidget(this);
    m_failure->setObjectName(QStringLiteral("imageUnavailable"));
    auto* row = new QHBoxLayout(m_failure);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new QLabel(m_failure);
    icon->setPixmap(Icons::pixmap(QStringLiteral("photo"), 15, Style::secondary()));
    auto* label = new QLabel(tr("Image unavailable"), m_failure);
    label->setObjectName(QStringLiteral("imageUnavailableText"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(Style::font(15));
    Style::setTextColor(label, Style::secondary());
    row->addWidget(icon);
    row->addWidget(label);
    row->addStretch(1);
    m_failure->hide();
}

MediaImageView::~MediaImageView() {
    // Cancelling lets the coroutine see its token cancelled when it resumes.
    cancelLoad();
}

void MediaImageView::setRawURL(const QUrl& rawURL) {
    // An unchanged URL keeps its image and any running load.
    if (rawURL == m_rawURL) {
        return;
    }
    m_rawURL = rawURL;
    // Clearing m_loaded makes a later showEvent load the new source if the widget is hidden now.
    // The phase is not reset, so the old picture stays until the new result arrives.
    m_loaded = false;
    cancelLoad();
    if (isVisible()) {
        startLoad();
    }
}

// In the Image phase the height keeps the image's aspect ratio: a 1000x500 image at width 300
// gives ceil(300*500/1000) = 150.
int MediaImageView::heightForWidth(int width) const {
    switch (m_phase) {
    case LoadPhase::Loading:
        return kLoadingMinHeight;
    case LoadPhase::Failure:
        return m_failure->sizeHint().height();
    case LoadPhase::Image:
        // A null or zero-width image gives 0 instead of dividing by zero.
        if (m_image.isNull() || m_image.width() <= 0) {
            return 0;
        }
        return int(std::ceil(qreal(width) * m_image.height() / m_image.width()));
    }
    return 0;
}

QSize MediaImageView::sizeHint() const {
    // An image hints at least 200 px, so a 120-px image hints 200; other phases hint 360. The
    // height uses the real width once laid out.
    const int w = m_phase == LoadPhase::Image ? std::max(200, m_image.width()) : kLoadingMaxWidth;
    return {w, heightForWidth(width() > 0 ? width() : w)};
}

void MediaImageView::paintEvent(QPaintEvent*) {
    // Loading and Failure draw nothing here; their child widgets paint themselves.
    if (m_phase != LoadPhase::Image || m_image.isNull()) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The target fills the width at the aspect-ratio height, and the rounded clip cuts the image's
    // corners.
    const QRectF target(0, 0, width(), heightForWidth(width()));
    QPainterPath clip;
    clip.addRoundedRect(target, kCornerRadius, kCornerRadius);
    p.setClipPath(clip);
    p.drawImage(target, m_image);
}

void MediaImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Re-applying the phase recentres the spinner and widens the failure row for the new width.
    setPhase(m_phase);
}

void MediaImageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setPhase(m_phase); // places the children
    // Loads only when the source has no result and none is running, so re-showing after success
    // does not fetch again, while a load cancelled by hiding restarts.
    if (!m_loaded && !m_running) {
        startLoad();
    }
}

void MediaImageView::hideEvent(QHideEvent* event) {
    cancelLoad();
    QWidget::hideEvent(event);
}

void MediaImageView::startLoad() {
    // At most one load is live; m_running holds the token that cancelLoad() cancels, and load()
    // checks the same token.
    cancelLoad();
    CancelToken cancel;
    m_running = cancel;
    load(m_rawURL, cancel);
}

void MediaImageView::cancelLoad() {
    // Resetting lets showEvent start a new load.
    if (m_running) {
        m_running->cancel();
        m_running.reset();
    }
}

QCoro::Task<void> MediaImageView::load(QUrl rawURL, CancelToken cancel) {
    // The guard detects that the widget was destroyed while the fetch was suspended.
    QPointer<MediaImageView> self(this);
    const auto resolved = resolveMediaURL(rawURL);
    if (!resolved) {
        // An unresolvable URL counts as a result, so it goes straight to Failure without a request
        // and is not retried on each show.
        m_loaded = true;
        m_running.reset();
        setPhase(LoadPhase::Failure);
        co_return;
    }
    QByteArray body;
    bool ok = true;
    try {
        // The call stays out of the co_await expression: g++ 12 destroys temporaries of
        // such an expression twice.
        auto fetch = m_media.data(*resolved, cancel);
        body = co_await std::move(fetch);
    } catch (const std::exception&) {
        ok = false;
    }
    // After destruction or cancellation (hide, new URL, destructor) nothing is touched; a newer
    // load may own m_running by then.
    if (!self || cancel.isCancelled()) {
        co_return;
    }
    m_running.reset();
    m_loaded = true;
    QImage image;
    // A failed fetch and undecodable bytes both end in Failure; m_image then keeps its previous
    // picture but is not drawn.
    if (ok && image.loadFromData(body)) {
        m_image = image;
        setPhase(LoadPhase::Image);
    } else {
        setPhase(LoadPhase::Failure);
    }
}

void MediaImageView::setPhase(LoadPhase phase) {
    const bool changed = m_phase != phase;
    m_phase = phase;
    m_spinner->setVisible(phase == LoadPhase::Loading);
    m_failure->setVisible(phase == LoadPhase::Failure);
    if (phase == LoadPhase::Loading) {
        // A 20x20 spinner in a 300-px-wide widget lands at (140, 50).
        m_spinner->move((width() - m_spinner->width()) / 2, (kLoadingMinHeight - m_spinner->height()) / 2);
    } else if (phase == LoadPhase::Failure) {
        // The failure row takes at least its hinted width.
        m_failure->setGeometry(0, 0, std::max(width(), m_failure->sizeHint().width()),
                               m_failure->sizeHint().height());
    }
    // Only a real change updates the accessible name and invalidates layout and paint; same-phase
    // calls from resize and show only reposition.
    if (changed) {
        setAccessibleName(phase == LoadPhase::Failure ? tr("Image unavailable") : QString());
        updateGeometry();
        update();
    }
}

} // namespace quelm
