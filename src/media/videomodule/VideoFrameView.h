#pragma once

#include <QVideoFrame>
#include <QWidget>

class QVideoSink;

namespace quelm {

// The picture of a player, painted by this widget from the frames its sink receives. The
// toolkit's video widget draws through a native window of its own, which the answer list,
// scrolling its rows by moving pixels, neither places where the row is nor clips with it; a
// widget that paints like any other lies, scrolls and clips with its row.
class VideoFrameView : public QWidget {
public:
    explicit VideoFrameView(QWidget* parent = nullptr);

    QVideoSink* sink() const { return m_sink; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVideoSink* m_sink;
    QVideoFrame m_frame;
};

} // namespace quelm
