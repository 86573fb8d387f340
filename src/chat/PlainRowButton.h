#pragma once

#include <QAbstractButton>

class QHBoxLayout;

namespace quelm {

// A borderless button holding a row of widgets; its whole rectangle, insets included,
// takes clicks (the children let the pointer through).
class PlainRowButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlainRowButton(QWidget* parent = nullptr);

    QHBoxLayout* row() const { return m_row; }
    void addWidget(QWidget* widget, int stretch = 0);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_row;
};

} // namespace quelm
