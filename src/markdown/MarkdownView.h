#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace quelm {

class MarkdownBlockWidget;
class MediaLoader;

// One run of answer Markdown as a column of top-level blocks. When the text grows at its
// end (an answer streaming in) only the last two blocks are parsed again and only those that
// changed are laid out again; blocks before them keep their documents and widgets. Any other change parses
// the whole text and keeps the widgets of blocks whose source did not change.
class MarkdownView : public QWidget {
    Q_OBJECT
public:
    // media: fetches the images of the text.
    explicit MarkdownView(MediaLoader& media, QWidget* parent = nullptr);

    void setMarkdown(const QString& text);
    QString markdown() const { return m_text; }

    int blockCount() const { return int(m_blocks.size()); }
    MarkdownBlockWidget* blockWidget(int index) const;
    // How many blocks were (re)built since creation: streaming should add about one per update.
    int buildCount() const { return m_buildCount; }

private:
    struct Block {
        QString kind;
        QString source;
        qsizetype offset = 0; // where the block starts in the text
        int startLine = 1;    // 1-based line of that start
        MarkdownBlockWidget* widget = nullptr;
    };

    MediaLoader& m_media;
    QVBoxLayout* m_layout;
    QString m_text;
    QList<Block> m_blocks;
    bool m_wholeText = false; // footnotes or link definitions: blocks depend on each other
    int m_buildCount = 0;
};

} // namespace quelm
