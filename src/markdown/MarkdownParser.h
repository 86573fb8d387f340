#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

struct cmark_node;

namespace quelm {

// A parsed cmark-gfm document; frees the tree when the last owner lets go.
using MarkdownTree = std::shared_ptr<cmark_node>;

// Parses GitHub-flavoured Markdown (tables, strikethrough, autolinks, task lists,
// footnotes) with a bound on the work. The cmark-gfm of our platform still has inputs
// that take quadratic time, so a parse either finishes within the budget or the caller
// shows plain text: small inputs parse at once, larger ones on a worker thread that is
// waited for at most the budget, and inputs above the size cap are never parsed.
class MarkdownParser {
public:
    static constexpr qsizetype kMaxBytes = 1024 * 1024;
    static constexpr qsizetype kInlineBytes = 4 * 1024;

    // The parse, or null when the text is too large or did not finish in time.
    static MarkdownTree parse(const QByteArray& utf8);
    // Unbounded parse on the calling thread.
    static MarkdownTree parseNow(const QByteArray& utf8);

    // How long the GUI waits for a worker parse.
    static int budgetMs();
    static void setBudgetMs(int ms);
    // Tests: runs on the worker before each threaded parse (to stand in for a slow input).
    static void setWorkerHookForTesting(std::function<void()> hook);
    // Parses the GUI stopped waiting for that still run; while any does, larger texts show as
    // they are.
    static int abandonedStillRunning();
};

} // namespace quelm
