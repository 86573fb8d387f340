#pragma once

#include "markdown/SyntaxHighlighter.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace quelm {

class CopyFlashButton;
class CodeTokenHighlighter;

// Monospaced text in a tinted rounded box: an optional caption, sideways scrolling instead
// of wrapping, selectable, optionally syntax-coloured, with a copy button that shows while
// the pointer is over the box. Colouring runs when the text or language changes, not on
// repaint.
class ToolCodeBlock : public QWidget {
    Q_OBJECT
public:
    explicit ToolCodeBlock(QWidget* parent = nullptr);
    ToolCodeBlock(const std::optional<QString>& title, const QString& text, bool isError,
                  const std::optional<QString>& language, QWidget* parent = nullptr);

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
    CopyFlashButton* copyButton() const { return m_copy; }
    bool isHovering() const { return m_hovering; }
    qreal copyButtonOpacity() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle();
    void rehighlight();
    void updateCodeHeight();
    void placeCopyButton();
    void setHovering(bool hovering);

    std::optional<QString> m_title;
    QString m_text;
    bool m_isError = false;
    std::optional<QString> m_language;
    bool m_hovering = false;

    QLabel* m_caption;
    QWidget* m_box;
    QPlainTextEdit* m_code;
    CodeTokenHighlighter* m_highlighter;
    CopyFlashButton* m_copy;
    QGraphicsOpacityEffect* m_copyOpacity;
    QVariantAnimation* m_fade;
};

} // namespace quelm
