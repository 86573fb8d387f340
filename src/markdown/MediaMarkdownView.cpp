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
    if (text == this->text() && !m_widgets.isEmpty()) {
        return;
    }
    const QList<MediaSegment> segments = mediaSegments(text);
    // Text without media is kept only by its Markdown view, which takes the new end of a text
    // that grows: a share of it held here would make an answer streaming in be copied whole at
    // its next delta.
    const bool media = segments.size() != 1 || segments.front().kind != MediaSegment::Kind::Markdown;
    m_text = media ? text : QString();
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const MediaSegment& segment = segments[i];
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
    while (m_widgets.size() > segments.size()) {
        delete m_widgets.takeLast();
    }
}

QString MediaMarkdownView::text() const {
    if (m_text.isNull() && m_widgets.size() == 1) {
        if (const auto* markdown = qobject_cast<const MarkdownView*>(m_widgets.front())) {
            return markdown->markdown();
        }
    }
    return m_text;
}

} // namespace quelm
