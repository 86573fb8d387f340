#pragma once

#include "core/CancelToken.h"

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace quelm {

class MediaLoader;
class Spinner;

// An image of an answer: a spinner while loading, the image scaled to the width it gets
// (rounded corners), or "Image unavailable". Fetches through MediaLoader when it first
// appears; a new source cancels the running load, and the old picture stays until the new
// result arrives.
class MediaImageView : public QWidget {
    Q_OBJECT
public:
    enum class LoadPhase { Loading, Image, Failure };
    Q_ENUM(LoadPhase)

    explicit MediaImageView(MediaLoader& media, const QUrl& rawURL = QUrl(), QWidget* parent = nullptr);
    ~MediaImageView() override;

    QUrl rawURL() const { return m_rawURL; }
    void setRawURL(const QUrl& rawURL);
    LoadPhase phase() const { return m_phase; }
    QImage image() const { return m_image; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QCoro::Task<void> load(QUrl rawURL, CancelToken cancel);
    void startLoad();
    void cancelLoad();
    void setPhase(LoadPhase phase);

    MediaLoader& m_media;
    QUrl m_rawURL;
    LoadPhase m_phase = LoadPhase::Loading;
    QImage m_image;
    bool m_loaded = false; // the current source has a result
    std::optional<CancelToken> m_running;

    Spinner* m_spinner;
    QWidget* m_failure;
};

} // namespace quelm
