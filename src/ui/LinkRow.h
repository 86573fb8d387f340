#pragma once

#include <QAbstractButton>

namespace quelm {

// A form row that leads to another screen: symbol, title and a trailing chevron.
class LinkRow : public QAbstractButton {
    Q_OBJECT
public:
    LinkRow(const QString& symbol, const QString& title, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbol;
    bool m_hovered = false;
};

} // namespace quelm
