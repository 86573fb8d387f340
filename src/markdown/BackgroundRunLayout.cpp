#include "markdown/BackgroundRunLayout.h"

#include "markdown/ParallelTextLayout.h"

#include <QFutureWatcher>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace quelm {

BackgroundRunLayout::BackgroundRunLayout(QObject* parent)
    : QObject(parent) {}

BackgroundRunLayout::~BackgroundRunLayout() {
    m_layingOut.waitForFinished();
}

bool BackgroundRunLayout::holds(const QObject* view) const {
    return std::any_of(m_documents.begin(), m_documents.end(),
                       [view](const auto& out) { return out.second == view; });
}

void BackgroundRunLayout::start(std::vector<std::pair<QTextDocument*, qreal>> pending) {
    for (const auto& run : pending) {
        m_documents.emplace_back(run.first, run.first->parent());
        run.first->setParent(nullptr);
    }
    m_layingOut = ParallelTextLayout::layOutInBackground(std::move(pending));
    // A child: gone with this, which first waits for the layout to end.
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, share = ++m_share] {
        watcher->deleteLater();
        if (share != m_share) {
            // Its runs were waited for and taken back, and another share is out now.
            return;
        }
        finish();
        emit finished();
    });
    watcher->setFuture(m_layingOut);
}

void BackgroundRunLayout::finish() {
    m_layingOut.waitForFinished();
    for (const auto& [document, view] : std::exchange(m_documents, {})) {
        document->setParent(view);
    }
}

} // namespace quelm
