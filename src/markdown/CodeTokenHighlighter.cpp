#include "markdown/CodeTokenHighlighter.h"

#include <QTextDocument>

#include <algorithm>

namespace quelm {

CodeTokenHighlighter::CodeTokenHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document) {}

void CodeTokenHighlighter::setTokens(QList<SyntaxHighlighter::Token> tokens) {
    m_recorded = std::move(tokens);
    m_sorted.assign(m_recorded.begin(), m_recorded.end());
    // Stable: where tokens overlap (two comments) the later one is applied last.
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
                     [](const auto& a, const auto& b) { return a.start < b.start; });
    m_maxEnd.resize(m_sorted.size());
    qsizetype running = 0;
    for (size_t i = 0; i < m_sorted.size(); ++i) {
        running = std::max(running, m_sorted[i].end());
        m_maxEnd[i] = running;
    }
    rehighlight();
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
