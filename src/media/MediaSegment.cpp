/*
 * Cuts an answer's text into Markdown runs and video segments at Markdown links whose target is a
 * media: path ending in .mp4, .webm or .mov. Text without such a link is returned whole after a
 * quick bracket scan. Otherwise codeRanges() finds fenced blocks and inline code spans, the
 * regular expression finds candidate links, and inside() drops those that start or end in code.
 * Text between the accepted links becomes Markdown segments in order, and mediaEndpointURL() turns
 * each link's path into an endpoint URL.
 */
#include "media/MediaSegment.h"

#include "media/ResolvedMediaURL.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace quelm {

namespace {

using Range = std::pair<qsizetype, qsizetype>; // [start, end)

// The lookbehind rejects "![...]" image syntax. Group 1 is the caption without ']', and group 2 is
// the path up to the first ')', ending in a video extension. The pattern is built and optimized
// once.
const QRegularExpression& videoLinkPattern() {
    static const QRegularExpression re = [] {
        QRegularExpression r(QStringLiteral("(?<!\\!)\\[([^\\]]*)\\]\\(media:([^)]+\\.(?:mp4|webm|mov))\\)"));
        r.optimize();
        return r;
    }();
    return re;
}

// Whether the text has a link to media at all. Found by a scan for its bracket: a string search
// took twice as long, over the whole of an answer at each update of it as it streams in.
bool linksMedia(QStringView text) {
    constexpr QStringView marker = u"](media:";
    // Jumps from one ']' to the next and checks whether the marker starts there.
    for (qsizetype at = text.indexOf(u']'); at >= 0; at = text.indexOf(u']', at + 1)) {
        if (text.sliced(at).startsWith(marker)) {
            return true;
        }
    }
    return false;
}

// Inline code spans of one run of non-blank lines: a backtick string opens a span that the
// next backtick string of the same length closes.
void addInlineCode(const QString& text, qsizetype from, qsizetype to, std::vector<Range>& out) {
    struct Run {
        qsizetype pos;
        qsizetype len;
    };
    std::vector<Run> runs;
    // First pass collects every run of backticks in the range.
    for (qsizetype i = from; i < to;) {
        if (text.at(i) != QLatin1Char('`')) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < to && text.at(j) == QLatin1Char('`')) {
            ++j;
        }
        qsizetype start = i;
        // An escaped first backtick is literal; the rest of the string still counts.
        qsizetype slashes = 0;
        // An odd number of backslashes escapes the first backtick: "\``" gives a run of length 1
        // one position later, while "\\`" leaves the run whole.
        for (qsizetype k = i - 1; k >= from && text.at(k) == QLatin1Char('\\'); --k) {
            ++slashes;
        }
        if (slashes % 2 == 1) {
            ++start;
        }
        // A lone escaped backtick leaves an empty run, which is dropped.
        if (j > start) {
            runs.push_back({start, j - start});
        }
        i = j;
    }
    // Run indices are grouped by length in ascending order.
    std::map<qsizetype, std::vector<size_t>> byLength;
    for (size_t i = 0; i < runs.size(); ++i) {
        byLength[runs[i].len].push_back(i);
    }
    std::map<qsizetype, size_t> cursor;
    size_t i = 0;
    while (i < runs.size()) {
        const auto& same = byLength[runs[i].len];
        size_t& c = cursor[runs[i].len];
        // Each length's cursor only moves forward because i only grows, so every list is walked
        // once.
        while (c < same.size() && same[c] <= i) {
            ++c;
        }
        if (c == same.size()) {
            ++i; // no closer: literal backticks
            continue;
        }
        const size_t closer = same[c];
        // The span runs from the opener to the end of the closer, backticks included, and runs
        // between them are skipped. For "`a``b`" the runs are (0,1), (2,2) and (5,1); the first
        // pairs with the third, giving [0,6).
        out.push_back({runs[i].pos, runs[closer].pos + runs[closer].len});
        i = closer + 1;
    }
}

// Where the text is code: fenced blocks (also inside quotes and lists) and inline spans.
std::vector<Range> codeRanges(const QString& text) {
    std::vector<Range> out;
    const qsizetype n = text.size();
    bool inFence = false;
    QChar fenceChar;
    qsizetype fenceLen = 0;
    qsizetype fenceStart = 0;
    qsizetype paragraphStart = -1;
    qsizetype lineStart = 0;
    // Using <= n also processes the empty line after a final newline.
    while (lineStart <= n) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0) {
            lineEnd = n;
        }
        qsizetype p = lineStart;
        // Skipping spaces, tabs and '>' lets fences inside quotes and indented lists count.
        while (p < lineEnd && (text.at(p) == QLatin1Char(' ') || text.at(p) == QLatin1Char('\t') ||
                               text.at(p) == QLatin1Char('>'))) {
            ++p;
        }
        qsizetype run = 0;
        QChar c = p < lineEnd ? text.at(p) : QChar();
        if (c == QLatin1Char('`') || c == QLatin1Char('~')) {
            while (p + run < lineEnd && text.at(p + run) == c) {
                ++run;
            }
        }
        const bool blank = p == lineEnd;
        if (inFence) {
            // A closer uses the same character, is at least as long, and has only whitespace after
            // it.
            bool closes = c == fenceChar && run >= fenceLen;
            for (qsizetype k = p + run; closes && k < lineEnd; ++k) {
                closes = text.at(k).isSpace();
            }
            if (closes) {
                out.push_back({fenceStart, lineEnd});
                inFence = false;
            }
        } else if (run >= 3 && (c == QLatin1Char('~') || text.indexOf(QLatin1Char('`'), p + run) < 0 ||
                                text.indexOf(QLatin1Char('`'), p + run) >= lineEnd)) {
            // The paragraph so far is scanned for spans before the fence starts, so a span never
            // crosses into a fence.
            if (paragraphStart >= 0) {
                addInlineCode(text, paragraphStart, lineStart, out);
                paragraphStart = -1;
            }
            inFence = true;
            fenceChar = c;
            fenceLen = run;
            fenceStart = lineStart;
        } else if (blank) {
            // A blank line ends the paragraph, so spans do not cross it.
            if (paragraphStart >= 0) {
                addInlineCode(text, paragraphStart, lineStart, out);
                paragraphStart = -1;
            }
        } else if (paragraphStart < 0) {
            paragraphStart = lineStart;
        }
        lineStart = lineEnd + 1;
    }
    if (inFence) {
        out.push_back({fenceStart, n}); // an unclosed fence runs to the end
    } else if (paragraphStart >= 0) {
        addInlineCode(text, paragraphStart, n, out);
    }
    // Sorting by start is what inside()'s binary search needs.
    std::sort(out.begin(), out.end());
    return out;
}

bool inside(const std::vector<Range>& ranges, qsizetype pos) {
    // The search finds the first range starting after pos, and the one before it is the last
    // starting at or before pos. With [2,5) and [8,12), pos 9 lands on [8,12).
    auto it =
        std::upper_bound(ranges.begin(), ranges.end(), Range{pos, std::numeric_limits<qsizetype>::max()});
    if (it == ranges.begin()) {
        return false;
    }
    --it;
    return pos >= it->first && pos < it->second;
}

} // namespace

QList<MediaSegment> mediaSegments(const QString& text, const QUrl& base) {
    QList<MediaSegment> out;
    if (!linksMedia(text)) {
        // Without the marker, the code scan and the regular expression are skipped.
        out.append(MediaSegment::makeMarkdown(text));
        return out;
    }
    const std::vector<Range> code = codeRanges(text);
    qsizetype cursor = 0;
    auto it = videoLinkPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype start = m.capturedStart(0);
        const qsizetype end = m.capturedEnd(0);
        // A link written in code is code, not a video.
        if (inside(code, start) || inside(code, end - 1)) {
            continue;
        }
        if (start > cursor) {
            out.append(MediaSegment::makeMarkdown(text.mid(cursor, start - cursor)));
        }
        // The cursor moves past the link even if no video is made below, so such a link's text
        // leaves the output.
        cursor = end;
        const QString caption = m.captured(1);
        const QString path = m.captured(2);
        if (path.isEmpty()) {
            continue;
        }
        const auto url = mediaEndpointURL(path, base);
        if (!url) {
            continue;
        }
        out.append(MediaSegment::makeVideo(*url, caption));
    }
    if (cursor < text.size()) {
        out.append(MediaSegment::makeMarkdown(text.mid(cursor)));
    }
    // This happens when the text was only links that produced no video; for "[x](media:a.mp4)"
    // with a hostless base, the whole text comes back as Markdown.
    if (out.isEmpty()) {
        out.append(MediaSegment::makeMarkdown(text));
    }
    return out;
}

} // namespace quelm
