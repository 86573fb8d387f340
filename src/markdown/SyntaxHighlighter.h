#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>

#include <optional>

namespace quelm {

// Colours code for display: comments, strings, numbers, keywords and (JSON, YAML) keys,
// found by a fixed order of regular-expression passes. Where two passes claim the same
// characters the earlier pass keeps them. Stateless; safe to call from any thread.
class SyntaxHighlighter {
public:
    enum class Language {
        Swift,
        Javascript,
        Typescript,
        Json,
        Shell,
        Yaml,
        Python,
        Markup,
        Css,
        Ruby,
        Go,
        Rust,
        Other
    };
    enum class TokenKind { Comment, String, Number, Keyword, Key };

    // One recorded token: a UTF-16 range of the code text.
    struct Token {
        qsizetype start = 0;
        qsizetype length = 0;
        TokenKind kind = TokenKind::Comment;
        qsizetype end() const { return start + length; }
        bool operator==(const Token&) const = default;
    };

    // Case-insensitive, untrimmed tag lookup; unknown tags are Other.
    static Language language(const QString& tag);
    static QStringList keywords(Language language);

    // The tokens of code in recording order; empty for Other.
    static QList<Token> tokens(const QString& code, Language language);
    // Tokens for an optional tag: none when the tag is absent, empty or unknown.
    static QList<Token> tokens(const QString& code, const std::optional<QString>& tag);

    // Compiles the shared patterns on a pool thread, once per process, so that the first code
    // block painted does not wait for them. Returns at once.
    static void prepareInBackground();

    static QColor color(TokenKind kind);
    // Monospaced 11 px in the primary colour at 0.88.
    static QTextCharFormat baseFormat();
};

} // namespace quelm
