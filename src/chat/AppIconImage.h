#pragma once

#include <QWidget>

namespace quelm {

// The application's icon in a size × size square, or the "sparkle" symbol in the accent
// colour when the application has none. Hidden from accessibility.
class AppIconImage : public QWidget {
    Q_OBJECT
public:
    explicit AppIconImage(qreal size, QWidget* parent = nullptr);

    // Rounds the corners of whatever is drawn (0: square).
    void setCornerRadius(qreal radius);
    bool showsFallback() const;
    // Point size of the fallback symbol.
    qreal fallbackSymbolSize() const { return m_size * 0.55; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_size;
    qreal m_cornerRadius = 0;
};

} // namespace quelm
