#include "markdown/MarkdownParser.h"

#include <QRunnable>
#include <QThreadPool>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quelm {

namespace {

int g_budgetMs = 150;
// Parses we stopped waiting for that still run. While one does, larger texts are not parsed
// at all: a streamed answer that hit a slow input would otherwise wait out the budget at
// every delta.
std::atomic<int> g_abandoned{0};

std::function<void()>& workerHook() {
    static std::function<void()> hook;
    return hook;
}

// Its own pool, never destroyed: a parse we gave up on may still run when the process
// quits, and nothing should wait for it then.
QThreadPool& parsePool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

struct Job {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    MarkdownTree tree;
};

// cmark-gfm switches process-wide tables of special characters to the extensions of the
// parse at hand, so two parses at once lose each other's strikethrough, tables or
// autolinks. Every parse, from creating its parser to freeing it, holds this lock.
std::timed_mutex& parseLock() {
    static std::timed_mutex mutex;
    return mutex;
}

// The caller holds parseLock().
MarkdownTree parseLocked(const QByteArray& utf8) {
    static const bool registered = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    Q_UNUSED(registered);
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_FOOTNOTES | CMARK_OPT_VALIDATE_UTF8);
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
        if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name)) {
            cmark_parser_attach_syntax_extension(parser, ext);
        }
    }
    cmark_parser_feed(parser, utf8.constData(), size_t(utf8.size()));
    cmark_node* document = cmark_parser_finish(parser);
    cmark_parser_free(parser);
    return MarkdownTree(document, [](cmark_node* node) {
        if (node) {
            cmark_node_free(node);
        }
    });
}

} // namespace

MarkdownTree MarkdownParser::parseNow(const QByteArray& utf8) {
    const std::lock_guard<std::timed_mutex> lock(parseLock());
    return parseLocked(utf8);
}

MarkdownTree MarkdownParser::parse(const QByteArray& utf8) {
    if (utf8.size() > kMaxBytes) {
        return {};
    }
    if (utf8.size() <= kInlineBytes && !workerHook()) {
        // A parse we gave up on may hold the lock for long; the GUI does not wait for it,
        // and waits for any other parse no longer than for a worker's.
        std::unique_lock<std::timed_mutex> lock(parseLock(), std::defer_lock);
        const int waitMs = g_abandoned.load() > 0 ? 0 : g_budgetMs;
        if (!lock.try_lock_for(std::chrono::milliseconds(waitMs))) {
            return {};
        }
        return parseLocked(utf8);
    }
    if (g_abandoned.load() > 0) {
        return {};
    }
    auto job = std::make_shared<Job>();
    std::function<void()> hook = workerHook();
    parsePool().start([job, utf8, hook] {
        if (hook) {
            hook();
        }
        MarkdownTree tree = parseNow(utf8);
        std::lock_guard<std::mutex> lock(job->mutex);
        if (job->abandoned) {
            --g_abandoned;
        } else {
            job->tree = std::move(tree);
        }
        job->finished = true;
        job->done.notify_all();
    });
    std::unique_lock<std::mutex> lock(job->mutex);
    if (!job->done.wait_for(lock, std::chrono::milliseconds(g_budgetMs), [&] { return job->finished; })) {
        job->abandoned = true;
        ++g_abandoned;
        return {};
    }
    return std::move(job->tree);
}

int MarkdownParser::budgetMs() {
    return g_budgetMs;
}

void MarkdownParser::setBudgetMs(int ms) {
    g_budgetMs = ms;
}

int MarkdownParser::abandonedStillRunning() {
    return g_abandoned.load();
}

void MarkdownParser::setWorkerHookForTesting(std::function<void()> hook) {
    workerHook() = std::move(hook);
}

} // namespace quelm
