#pragma once

#include <QBasicTimer>
#include <QWidget>

namespace quelm {

// An indeterminate progress indicator: a ring of spokes that turns while shown.
class Spinner : public QWidget {
    Q_OBJECT
public:
    // diameter in logical pixels: 12 is the "mini" size, 20 the regular one.
    explicit Spinner(int diameter = 20, QWidget* parent = nullptr);

    int diameter() const { return m_diameter; }
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    int m_step = 0;
    QBasicTimer m_timer;
};

} // namespace quelm
