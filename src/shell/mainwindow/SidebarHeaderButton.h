#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace quelm {

// The sidebar's New chat button: symbol and title on the leading side of a faint
// rounded plate that spans the column.
class SidebarHeaderButton : public QAbstractButton {
    Q_OBJECT
public:
    SidebarHeaderButton(const QString& symbol, const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_symbol;
    QPixmap m_icon;
};

} // namespace quelm
