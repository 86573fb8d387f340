#pragma once

#include <QWidget>

namespace quelm {

class ToolCodeBlock;

// A fenced code block of an answer: the language upper-cased as a caption over a code
// block coloured for that language. Its height does not depend on its width.
class MarkdownCodeBlock : public QWidget {
    Q_OBJECT
public:
    explicit MarkdownCodeBlock(QWidget* parent = nullptr);

    // language: the fence's language, already trimmed; empty for none.
    void setCode(const QString& code, const QString& language);

    QString captionText() const;
    bool hasCaption() const { return !m_caption.isEmpty(); }
    ToolCodeBlock* codeBlock() const { return m_block; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int captionHeight() const;
    void placeBlock();

    QString m_caption;
    // The caption's line height, measured once: a long answer's column asks every block's
    // height several times per layout.
    mutable int m_captionLineHeight = -1;
    ToolCodeBlock* m_block;
};

} // namespace quelm
