#pragma once

#include "ui/EqualDigitsLabel.h"

#include <QDateTime>

#include <functional>

namespace quelm {

class TimestampTicker;

// When a message was created: "Just now", "%dm ago", "%dh ago" within a day, else the short
// date and time, its digits of equal width. Recomputed on the process's ticker while the
// label is visible.
class TimestampLabel : public EqualDigitsLabel {
    Q_OBJECT
public:
    // ticker: must outlive the label.
    TimestampLabel(TimestampTicker& ticker, const QDateTime& date, QWidget* parent = nullptr);
    ~TimestampLabel() override;

    QDateTime date() const { return m_date; }
    void setDate(const QDateTime& date);

    // How opaque the text is drawn. Faded through the text's colour: an opacity effect would
    // render the label off screen on every repaint, even while it is practically invisible.
    qreal contentOpacity() const { return m_opacity; }
    void setContentOpacity(qreal opacity);

    static QString relativeText(const QDateTime& date, const QDateTime& now);
    static QString absoluteText(const QDateTime& date);

    // The clock every label reads; tests move time with it. An empty function restores the
    // system clock.
    static void setClock(std::function<QDateTime()> clock);
    static QDateTime now();

public slots:
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TimestampTicker& m_ticker;
    QDateTime m_date;
    qreal m_opacity = 1.0;
    bool m_ticking = false;
};

} // namespace quelm
