#pragma once

#include <QWidget>

class QLabel;

namespace quelm {

class ToolCodeBlock;

// A fenced code block of an answer: the language upper-cased as a caption over a code
// block coloured for that language.
class MarkdownCodeBlock : public QWidget {
    Q_OBJECT
public:
    explicit MarkdownCodeBlock(QWidget* parent = nullptr);

    // language: the fence's language, already trimmed; empty for none.
    void setCode(const QString& code, const QString& language);

    QString captionText() const;
    bool hasCaption() const;
    ToolCodeBlock* codeBlock() const { return m_block; }

private:
    QLabel* m_caption;
    ToolCodeBlock* m_block;
};

} // namespace quelm
