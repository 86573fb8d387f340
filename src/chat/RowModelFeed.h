#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class QAbstractItemModel;

namespace quelm {

// Follows a model's top-level rows for a list of row widgets: rows inserted, removed and reset
// as they come; data changes of rows handed on at most once a frame (a single change at once, a
// burst of them, an answer streaming in, once a frame), each row once, in the order of the
// changes.
class RowModelFeed : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(int count)> reset;
        std::function<void(int first, int last)> inserted;
        std::function<void(int first, int last)> removed;
        // The data of rows first to last changed: the list adds those whose widgets are to take
        // it, then schedules them.
        std::function<void(int first, int last)> changed;
        // The rows added, now handed on.
        std::function<void(const std::vector<int>& rows)> apply;
    };

    // nowMs: a monotonic clock in ms that frames are counted on (by default the system's: a test
    // may tell how long an update took).
    RowModelFeed(Handlers handlers, QObject* parent, std::function<qint64()> nowMs = {});
    void setClock(std::function<qint64()> nowMs);

    void setModel(const QAbstractItemModel* model);

    void add(int row);
    // Hands the rows added on now, or at the frame's end if the last ones went less than a
    // frame ago.
    void schedule();
    // Hands the rows waiting on now.
    void flush();
    bool isEmpty() const { return m_pending.empty(); }

private:
    Handlers m_handlers;
    const QAbstractItemModel* m_model = nullptr;
    // Rows whose data changed since they were last handed on, in the order of the changes.
    std::vector<int> m_pending;
    QTimer m_frame;
    std::function<qint64()> m_nowMs;
    // When the last hand-over ended, on m_nowMs; none yet.
    std::optional<qint64> m_lastApplied;
};

} // namespace quelm
