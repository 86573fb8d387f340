#pragma once

#include <QPointer>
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
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void stopWatching();

    // The window, while it is shown without the application's icon: the window hears of a new
    // icon, a widget inside it does not.
    QPointer<QWidget> m_window;
    qreal m_size;
    qreal m_cornerRadius = 0;
};

} // namespace quelm
