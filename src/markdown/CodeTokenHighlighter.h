#pragma once

#include "markdown/SyntaxHighlighter.h"

#include <QSyntaxHighlighter>

#include <vector>

namespace quelm {

// Lays precomputed tokens onto the blocks of a code document. Tokens are sorted once so each
// line finds its tokens by binary search.
class CodeTokenHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit CodeTokenHighlighter(QTextDocument* document);

    // Colours the document anew from the first token that differs from the current ones on
    // (a growing text keeps most of its tokens). Returns the position from which the colours
    // may have changed: the document's end when none did.
    qsizetype setTokens(QList<SyntaxHighlighter::Token> tokens);
    const QList<SyntaxHighlighter::Token>& tokens() const { return m_recorded; }

protected:
    void highlightBlock(const QString& text) override;

private:
    QList<SyntaxHighlighter::Token> m_recorded;
    std::vector<SyntaxHighlighter::Token> m_sorted;
    std::vector<qsizetype> m_maxEnd; // running maximum of token ends, for the interval search
};

} // namespace quelm
