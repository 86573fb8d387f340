#pragma once

#include <QWidget>

class QPainter;

namespace quelm {

// "Connected" with a green check, or "Not connected" with a grey circle, in a small medium-weight
// caption. Lists that draw their rows themselves paint it with paint().
class StatusBadge : public QWidget {
    Q_OBJECT
public:
    explicit StatusBadge(bool connected, QWidget* parent = nullptr);

    bool connected() const { return m_connected; }
    void setConnected(bool connected);
    QString text() const { return text(m_connected); }

    static QString text(bool connected);
    static QSize size(bool connected);
    // Paints the badge with its top-left corner at `at`.
    static void paint(QPainter* painter, const QPoint& at, bool connected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_connected;
};

} // namespace quelm
