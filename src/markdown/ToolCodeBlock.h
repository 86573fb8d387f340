#pragma once

#include "markdown/SyntaxHighlighter.h"

#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace quelm {

class CopyFlashButton;
class CodeTokenHighlighter;
class MarkdownTextView;

// Monospaced text in a tinted rounded box: an optional caption, sideways scrolling instead
// of wrapping, selectable, optionally syntax-coloured, with a copy button that shows while
// the pointer is over the box. Its height follows the number of lines alone, so it is known
// without laying the text out; the text is laid out and coloured when it is first drawn (or
// its tokens are asked for), and again only when the text or language changes.
class ToolCodeBlock : public QWidget {
    Q_OBJECT
public:
    explicit ToolCodeBlock(QWidget* parent = nullptr);
    ToolCodeBlock(const std::optional<QString>& title, const QString& text, bool isError,
                  const std::optional<QString>& language, QWidget* parent = nullptr);
    ~ToolCodeBlock() override;

    void setTitle(const std::optional<QString>& title);
    void setText(const QString& text);
    void setError(bool isError);
    void setLanguage(const std::optional<QString>& language);

    std::optional<QString> title() const { return m_title; }
    QString text() const { return m_text; }
    bool isError() const { return m_isError; }
    std::optional<QString> language() const { return m_language; }
    // The caption as shown (upper case), empty without a title.
    QString captionText() const;
    // The recorded colour tokens of the current text (none in error or plain style).
    QList<SyntaxHighlighter::Token> tokens() const;
    CopyFlashButton* copyButton() const;
    // The text and its selection.
    MarkdownTextView* textView() const;
    qreal copyButtonOpacity() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class CodeArea;

    // Brings the document and its colours up to the text. Returns the position from which
    // what it shows may have changed (0: anywhere).
    qsizetype syncDocument() const;
    void restyle();
    void textChanged();
    int captionHeight() const;
    int boxHeight() const;
    void placeChildren();
    void setHovering(bool hovering);

    std::optional<QString> m_title;
    QString m_text;
    bool m_isError = false;
    std::optional<QString> m_language;
    bool m_hovering = false;
    int m_lines = 1;

    class CodeArea* m_code;
    mutable CodeTokenHighlighter* m_highlighter = nullptr;
    mutable CopyFlashButton* m_copy = nullptr;
    QVariantAnimation* m_fade = nullptr;
    // What the document holds, and whether the text or colours moved on since.
    mutable QString m_shown;
    mutable bool m_documentStale = true;
    mutable bool m_tokensStale = true;
    mutable QList<SyntaxHighlighter::Token> m_tokens;
};

} // namespace quelm
