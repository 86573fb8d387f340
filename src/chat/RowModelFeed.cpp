#include "chat/RowModelFeed.h"

#include <QAbstractItemModel>

#include <algorithm>
#include <chrono>
#include <utility>

namespace quelm {

namespace {
// Data changes of rows reach their widgets at most this often.
constexpr int kChangeFrameMs = 16;

qint64 monotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

RowModelFeed::RowModelFeed(Handlers handlers, QObject* parent, std::function<qint64()> nowMs)
    : QObject(parent)
    , m_handlers(std::move(handlers)) {
    setClock(std::move(nowMs));
    m_frame.setSingleShot(true);
    connect(&m_frame, &QTimer::timeout, this, &RowModelFeed::flush);
}

void RowModelFeed::setClock(std::function<qint64()> nowMs) {
    m_nowMs = nowMs ? std::move(nowMs) : monotonicMs;
    m_lastApplied.reset();
}

void RowModelFeed::setModel(const QAbstractItemModel* model) {
    if (m_model) {
        disconnect(m_model, nullptr, this, nullptr);
    }
    m_model = model;
    m_pending.clear();
    if (!model) {
        m_handlers.reset(0);
        return;
    }
    // Waiting changes are handed over while their row numbers still hold.
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &RowModelFeed::flush);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &RowModelFeed::flush);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_pending.clear(); });
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid()) {
                    m_handlers.inserted(first, last);
                }
            });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid()) {
                    m_handlers.removed(first, last);
                }
            });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { m_handlers.reset(m_model->rowCount()); });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                m_handlers.changed(first.row(), last.row());
            });
    m_handlers.reset(model->rowCount());
}

void RowModelFeed::add(int row) {
    if (std::find(m_pending.begin(), m_pending.end(), row) == m_pending.end()) {
        m_pending.push_back(row);
    }
}

void RowModelFeed::schedule() {
    if (m_pending.empty() || m_frame.isActive()) {
        return;
    }
    // A single change shows at once; a burst of them (an answer streaming in) once a frame.
    const qint64 since = m_lastApplied ? m_nowMs() - *m_lastApplied : kChangeFrameMs;
    if (since >= kChangeFrameMs) {
        flush();
    } else {
        m_frame.start(int(kChangeFrameMs - since));
    }
}

void RowModelFeed::flush() {
    m_frame.stop();
    if (m_pending.empty()) {
        return;
    }
    m_lastApplied = m_nowMs();
    const std::vector<int> changed = std::exchange(m_pending, {});
    m_handlers.apply(changed);
    // A frame counts from the end of the last hand-over too: counted from its start alone, one
    // that took longer than a frame let the next change of the same burst go at once, and an
    // answer streaming in faster than it is shown had its row updated again and again in one
    // turn of the event loop.
    m_lastApplied = m_nowMs();
}

} // namespace quelm
