/*
 * Finds where a query occurs in a text, ignoring case, and turns each occurrence into a
 * highlighted format range. Both strings are lower-cased and split into grapheme clusters, and
 * each cluster is put in composed form. A plain left-to-right scan then compares the two cluster
 * lists. Each hit is mapped back to UTF-16 offsets through the clusters of the unlowered text, and
 * highlightedMatches gives every range the same accent, semibold format.
 */
#include "ui/HighlightedMatches.h"

#include "ui/Style.h"

#include <QTextBoundaryFinder>

#include <vector>

namespace quelm {

namespace {

struct Cluster {
    int start;
    int length;
};

std::vector<Cluster> clusters(const QString& text) {
    std::vector<Cluster> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    while (true) {
        const int next = static_cast<int>(finder.toNextBoundary());
        if (next == -1) {
            break;
        }
        if (next > start) {
            out.push_back({start, next - start});
        }
        start = next;
    }
    return out;
}

// Each character of the lower-cased text in composed form, so that a precomposed letter and
// its decomposed spelling compare equal.
QStringList foldedClusters(const QString& lowered) {
    QStringList out;
    for (const Cluster& c : clusters(lowered)) {
        out << lowered.mid(c.start, c.length).normalized(QString::NormalizationForm_C);
    }
    return out;
}

} // namespace

QList<QPair<int, int>> queryMatchRanges(const QString& text, const QString& query) {
    QList<QPair<int, int>> ranges;
    const QString needleText = query.trimmed();
    if (needleText.isEmpty() || text.isEmpty()) {
        return ranges;
    }
    const QStringList haystack = foldedClusters(text.toLower());
    const QStringList needle = foldedClusters(needleText.toLower());
    const std::vector<Cluster> original = clusters(text);
    const qsizetype n = haystack.size();
    const qsizetype m = needle.size();
    qsizetype from = 0;
    // Each pass looks for the leftmost match at or after from. The loop ends once fewer clusters
    // remain than the needle has.
    while (m > 0 && from + m <= n) {
        qsizetype found = -1;
        for (qsizetype i = from; i + m <= n; ++i) {
            qsizetype k = 0;
            while (k < m && haystack[i + k] == needle[k]) {
                ++k;
            }
            if (k == m) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            break;
        }
        // Lower-casing may change how characters cluster; a match that has no counterpart
        // at the same character positions of the original stays plain.
        const qsizetype last = found + m - 1;
        // Indices found in the lowered clusters are reused as indices into the original's
        // clusters. If lowering produced more clusters, a match ending past the original's last
        // one is dropped; with 4 original clusters, a match ending at index 4 gives no range.
        if (last < static_cast<qsizetype>(original.size())) {
            const int start = original[found].start;
            const int end = original[last].start + original[last].length;
            ranges.append({start, end - start});
        }
        // Restarting after the match keeps occurrences apart: "aa" in "aaa" yields only (0,2).
        from = found + m;
    }
    return ranges;
}

HighlightedText highlightedMatches(const QString& text, const QString& query) {
    HighlightedText result{text, {}};
    const auto matches = queryMatchRanges(text, query);
    if (matches.isEmpty()) {
        return result;
    }
    QTextCharFormat format;
    format.setForeground(Style::accentColor());
    // FontPropertiesSpecifiedOnly applies just the properties this font sets explicitly, so the
    // others stay those of the surrounding text.
    format.setFont(Style::font(13, QFont::DemiBold), QTextCharFormat::FontPropertiesSpecifiedOnly);
    for (const auto& [start, length] : matches) {
        result.ranges.append({start, length, format});
    }
    return result;
}

} // namespace quelm
