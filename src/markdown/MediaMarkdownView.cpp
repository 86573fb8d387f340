#include "markdown/MediaMarkdownView.h"

#include "markdown/MarkdownView.h"
#include "media/VideoPlayerView.h"

#include <QVBoxLayout>

namespace quelm {

MediaMarkdownView::MediaMarkdownView(MediaLoader& media, QWidget* parent)
    : QWidget(parent)
    , m_media(media) {
    setObjectName(QStringLiteral("mediaMarkdown"));
    // It draws nothing itself: growing, it need not be drawn again (its parts draw their own).
    setAttribute(Qt::WA_StaticContents);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
}

QSize MediaMarkdownView::sizeHint() const {
    return m_layout->sizeHint();
}

void MediaMarkdownView::setText(const QString& text, bool streaming) {
    if (text == m_text && !m_widgets.isEmpty()) {
        return;
    }
    m_text = text;
    m_segments = mediaSegments(text);
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        const MediaSegment& segment = m_segments[i];
        if (i < m_widgets.size()) {
            const bool isVideo = qobject_cast<VideoPlayerView*>(m_widgets[i]) != nullptr;
            if (isVideo != (segment.kind == MediaSegment::Kind::Video)) {
                delete m_widgets[i];
                m_widgets[i] = nullptr;
            }
        }
        if (i >= m_widgets.size() || !m_widgets[i]) {
            QWidget* w = nullptr;
            if (segment.kind == MediaSegment::Kind::Video) {
                w = new VideoPlayerView(m_media, segment.url, segment.caption, this);
            } else {
                w = new MarkdownView(m_media, this);
            }
            if (i < m_widgets.size()) {
                m_widgets[i] = w;
            } else {
                m_widgets.append(w);
            }
            m_layout->insertWidget(int(i), w);
        }
        if (segment.kind == MediaSegment::Kind::Video) {
            auto* video = static_cast<VideoPlayerView*>(m_widgets[i]);
            video->setUrl(segment.url);
            video->setCaption(segment.caption);
        } else {
            static_cast<MarkdownView*>(m_widgets[i])->setMarkdown(segment.markdown, streaming);
        }
    }
    while (m_widgets.size() > m_segments.size()) {
        delete m_widgets.takeLast();
    }
}

} // namespace quelm
