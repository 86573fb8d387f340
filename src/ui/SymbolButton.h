#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

namespace quelm {

// A plain button that is one symbol from the Icons table, centred in a square frame that
// takes clicks everywhere. No bezel. Optionally a filled circle behind the symbol.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal contentOpacity READ contentOpacity WRITE setContentOpacity)
public:
    SymbolButton(const QString& symbol, int symbolPx, int framePx, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    int symbolPx() const { return m_symbolPx; }
    void setSymbol(const QString& symbol);
    void setSymbolColor(const QColor& color);
    QColor symbolColor() const { return m_color; }
    // The symbol's colour while the button is disabled (the normal one when invalid).
    void setDisabledSymbolColor(const QColor& color);
    // A circle filling the frame behind the symbol, with an optional hairline border.
    void setCircle(const QColor& fill, const QColor& border = QColor());

    // Opacity of what the button draws; input is unaffected, so a nearly invisible button
    // still takes the pointer and clicks.
    qreal contentOpacity() const { return m_opacity; }
    void setContentOpacity(qreal opacity);

    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override { return {m_framePx, m_framePx}; }

signals:
    void hoveredChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbol;
    int m_symbolPx;
    int m_framePx;
    QColor m_color;
    QColor m_disabledColor;
    QColor m_circle;
    QColor m_circleBorder;
    qreal m_opacity = 1.0;
    QString m_iconKey;
    QPixmap m_icon;
    bool m_hovered = false;
};

} // namespace quelm
