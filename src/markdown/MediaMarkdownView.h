#pragma once

#include "media/MediaSegment.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace quelm {

class MediaLoader;

// The text of one assistant text chunk: Markdown runs and inline videos, in order.
// Segment widgets are identified by position and updated in place, so a video keeps its
// player while text streams in after it. Media requests go through the given loader, which
// adds the token under its origin rule.
class MediaMarkdownView : public QWidget {
    Q_OBJECT
public:
    explicit MediaMarkdownView(MediaLoader& media, QWidget* parent = nullptr);

    // streaming: the text is an answer still streaming in (see MarkdownView::setMarkdown).
    void setText(const QString& text, bool streaming = false);
    // What is shown so far (line ends as the Markdown view keeps them).
    QString text() const;

    // Without measuring: layouts take heights from heightForWidth, and a size hint measured at
    // a width the text never gets would lay all of it out for nothing.
    QSize sizeHint() const override;
    // The MarkdownView or VideoPlayerView of a segment.
    QWidget* segmentWidget(int index) const { return m_widgets.value(index); }

private:
    MediaLoader& m_media;
    QVBoxLayout* m_layout;
    QString m_text; // only while it holds media

    QList<QWidget*> m_widgets;
};

} // namespace quelm
