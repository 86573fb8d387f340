/*
 * Builds the body of one assistant message from its parts and keeps one widget per chunk across
 * calls to setParts. chunks groups each run of consecutive tool parts into one Tools chunk and
 * makes every other part its own Text chunk, each identified by its first part's id and its kind.
 * setParts reuses the widget stored under a chunk's id when it has the right class, deletes the
 * ones no chunk claims, and orders the layout so that chunks follow the placeholder.
 */
#include "chat/AssistantPartsView.h"

#include "markdown/MediaMarkdownView.h"
#include "chat/ShimmerText.h"
#include "chat/ToolGroupRow.h"
#include "ui/Style.h"

#include <QVBoxLayout>

namespace quelm {

namespace {
// The kind suffix keeps a text chunk and a tools chunk in separate slots of the widget table even
// when their first parts share an id.
QString chunkId(const MessagePart& first, AssistantPartsView::Chunk::Kind kind) {
    return first.id.toString(QUuid::WithoutBraces) + (kind == AssistantPartsView::Chunk::Kind::Text
                                                          ? QStringLiteral(":text")
                                                          : QStringLiteral(":tools"));
}
} // namespace

AssistantPartsView::AssistantPartsView(MediaLoader& media, QWidget* parent)
    : QWidget(parent)
    , m_media(media) {
    setObjectName(QStringLiteral("assistantParts"));
    // It draws nothing itself: growing, it need not be drawn again (its parts draw their own).
    setAttribute(Qt::WA_StaticContents);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    //: Streaming placeholder
    m_placeholder = new ShimmerText(tr("Thinking…"), Style::font(15), this);
    m_placeholder->setObjectName(QStringLiteral("thinkingPlaceholder"));
    m_placeholder->setAccessibleName(tr("Generating response"));
    m_layout->addWidget(m_placeholder);
}

// Example: parts [text A, tool B, tool C, text D] give Text(A), Tools(B, C), Text(D). A run stays
// open only while tool parts follow, and a non-tool part or the end of the list flushes it.
QList<AssistantPartsView::Chunk> AssistantPartsView::chunks(const QList<MessagePart>& parts) {
    QList<Chunk> out;
    std::optional<Chunk> run;
    auto flushRun = [&] {
        if (run) {
            out.append(*run);
            run.reset();
        }
    };
    for (const MessagePart& part : parts) {
        if (part.isTool()) {
            if (!run) {
                // A run takes its id from its first tool, so later tools joining it keep the same
                // id while streaming.
                run = Chunk{chunkId(part, Chunk::Kind::Tools), Chunk::Kind::Tools, {}, {}};
            }
            run->tools.append(part.tool);
        } else {
            flushRun();
            out.append(Chunk{chunkId(part, Chunk::Kind::Text), Chunk::Kind::Text, part.text, {}});
        }
    }
    flushRun();
    return out;
}

QSize AssistantPartsView::sizeHint() const {
    return m_layout->sizeHint();
}

QList<QWidget*> AssistantPartsView::chunkWidgets() const {
    QList<QWidget*> out;
    for (const QString& id : m_order) {
        out.append(m_widgets.value(id));
    }
    return out;
}

void AssistantPartsView::setParts(const QList<MessagePart>& parts, bool streaming) {
    const QList<Chunk> list = chunks(parts);
    m_placeholder->setVisible(list.isEmpty());

    QList<QString> order;
    QHash<QString, QWidget*> widgets;
    for (const Chunk& chunk : list) {
        // Parts without distinct ids still get one widget each, matched by order.
        QString id = chunk.id;
        // Example: two chunks both with id "x:text" become "x:text" and "x:text+". The previous
        // call suffixed them the same way, so each one finds its old widget by position.
        while (widgets.contains(id)) {
            id += QLatin1Char('+');
        }
        // take removes the widget from m_widgets, so what is left there after the loop is exactly
        // the set of widgets no chunk claimed.
        QWidget* w = m_widgets.take(id);
        if (chunk.kind == Chunk::Kind::Text) {
            auto* view = qobject_cast<MediaMarkdownView*>(w);
            // No widget under this id, or one of the other class: the old one, if any, is deleted
            // and a fresh view is made.
            if (!view) {
                delete w;
                view = new MediaMarkdownView(m_media, this);
            }
            // An empty text still takes a line.
            view->setText(chunk.text.isEmpty() ? QStringLiteral(" ") : chunk.text, streaming);
            w = view;
        } else {
            auto* group = qobject_cast<ToolGroupRow*>(w);
            if (!group) {
                delete w;
                group = new ToolGroupRow(this);
            }
            group->setTools(chunk.tools);
            w = group;
        }
        widgets.insert(id, w);
        order.append(id);
    }
    // Deletes the widgets of chunks that are gone.
    qDeleteAll(m_widgets);
    m_widgets = widgets;
    m_order = order;
    // The placeholder sits at index 0; chunks follow in order.
    for (int i = 0; i < order.size(); ++i) {
        QWidget* w = m_widgets.value(order[i]);
        // Only widgets out of place are moved, so an unchanged order leaves the layout alone. A
        // chunk appended at the end is inserted at index order.size().
        if (m_layout->indexOf(w) != i + 1) {
            m_layout->removeWidget(w);
            m_layout->insertWidget(i + 1, w);
        }
    }
}

} // namespace quelm
