#pragma once

#include "conversation/MessagePart.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace quelm {

class MediaLoader;
class ShimmerText;

// The body of one assistant message: each text part as Markdown (with media), each run of
// consecutive tool calls as one collapsible group, in arrival order; "Thinking…" while there
// are no parts. Chunks keep their identity (first part id + kind) across updates, so their
// widgets are updated in place: an expanded group stays expanded, images are not fetched
// again and a playing video keeps playing while text streams in.
class AssistantPartsView : public QWidget {
    Q_OBJECT
public:
    // One run of the message body.
    struct Chunk {
        enum class Kind { Text, Tools };
        QString id; // first part's id + kind: stable while the message streams
        Kind kind = Kind::Text;
        QString text;
        QList<ToolCall> tools;
    };

    // media: fetches the images and videos of the text.
    explicit AssistantPartsView(MediaLoader& media, QWidget* parent = nullptr);

    // Applied at once: the list that holds the view hands a streaming answer's growth on once
    // a frame. streaming: the parts are still growing at their end.
    void setParts(const QList<MessagePart>& parts, bool streaming = false);

    static QList<Chunk> chunks(const QList<MessagePart>& parts);

    // Without measuring the text at a width it may never get (layouts ask heightForWidth).
    QSize sizeHint() const override;

    // The MediaMarkdownView or ToolGroupRow of each chunk, in order.
    QList<QWidget*> chunkWidgets() const;
    ShimmerText* placeholder() const { return m_placeholder; }

private:
    MediaLoader& m_media;
    QVBoxLayout* m_layout;
    ShimmerText* m_placeholder;
    QList<QString> m_order;
    QHash<QString, QWidget*> m_widgets;
};

} // namespace quelm
