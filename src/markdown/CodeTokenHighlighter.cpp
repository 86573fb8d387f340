#include "markdown/CodeTokenHighlighter.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <limits>

namespace quelm {

namespace {
constexpr qsizetype kTokensUnchanged = std::numeric_limits<qsizetype>::max();
} // namespace

CodeTokenHighlighter::CodeTokenHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document) {}

qsizetype CodeTokenHighlighter::setTokens(QList<SyntaxHighlighter::Token> tokens) {
    m_recorded = std::move(tokens);
    std::vector<SyntaxHighlighter::Token> sorted(m_recorded.begin(), m_recorded.end());
    // Stable: where tokens overlap (two comments) the later one is applied last.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    // Both lists are sorted by start: the tokens before the first difference are the same, and
    // every token from there on starts at or after `from`, so the lines before it keep their
    // colours.
    const auto [was, now] = std::mismatch(m_sorted.begin(), m_sorted.end(), sorted.begin(), sorted.end());
    qsizetype from = kTokensUnchanged;
    if (was != m_sorted.end()) {
        from = std::min(from, was->start);
    }
    if (now != sorted.end()) {
        from = std::min(from, now->start);
    }
    m_sorted = std::move(sorted);
    m_maxEnd.resize(m_sorted.size());
    qsizetype running = 0;
    for (size_t i = 0; i < m_sorted.size(); ++i) {
        running = std::max(running, m_sorted[i].end());
        m_maxEnd[i] = running;
    }
    if (from == kTokensUnchanged) {
        return document()->characterCount();
    }
    for (QTextBlock block = document()->findBlock(int(from)); block.isValid(); block = block.next()) {
        rehighlightBlock(block);
    }
    return from;
}

void CodeTokenHighlighter::highlightBlock(const QString& text) {
    if (m_sorted.empty()) {
        return;
    }
    const qsizetype blockStart = currentBlock().position();
    const qsizetype blockEnd = blockStart + text.size();
    // First token that can reach into this line, then every token starting before its end.
    auto first = std::upper_bound(m_maxEnd.begin(), m_maxEnd.end(), blockStart);
    for (size_t i = size_t(first - m_maxEnd.begin()); i < m_sorted.size(); ++i) {
        const auto& t = m_sorted[i];
        if (t.start >= blockEnd) {
            break;
        }
        const qsizetype from = std::max(t.start, blockStart);
        const qsizetype to = std::min(t.end(), blockEnd);
        if (to > from) {
            setFormat(int(from - blockStart), int(to - from), SyntaxHighlighter::color(t.kind));
        }
    }
}

} // namespace quelm
