#pragma once

#include <QObject>
#include <QTimer>

namespace quelm {

// The one timer that makes relative timestamps ("Just now", "5m ago") move on, shared by every
// label of the process. It runs only while at least one label is visible.
class TimestampTicker : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 10000;

    explicit TimestampTicker(QObject* parent = nullptr);

    void addVisible();
    void removeVisible();
    bool isRunning() const { return m_timer.isActive(); }

signals:
    void tick();

private:
    QTimer m_timer;
    int m_visible = 0;
};

} // namespace quelm
