#pragma once

#include <QBasicTimer>
#include <QGradientStops>
#include <QWidget>

namespace quelm {

// Placeholder text with a bright band sweeping across its glyphs every 1.6 s.
class ShimmerText : public QWidget {
    Q_OBJECT
public:
    ShimmerText(const QString& text, const QFont& font, QWidget* parent = nullptr);

    QString text() const { return m_text; }

    // Where the sweep is at a moment: 0 → 1 over 1.6 s, from the wall clock.
    static qreal phaseAt(qint64 msSinceEpoch);
    // The highlight gradient's stops for a phase: clear, primary at 0.95, clear.
    static QGradientStops stops(qreal phase);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString m_text;
    QBasicTimer m_frame;
};

} // namespace quelm
