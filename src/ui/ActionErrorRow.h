#pragma once

#include <QWidget>

class QLabel;

namespace quelm {

// A failed action's text behind a warning triangle, in red: the row a form shows until the
// next action clears the error.
class ActionErrorRow : public QWidget {
    Q_OBJECT
public:
    explicit ActionErrorRow(const QString& text = QString(), QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

private:
    QLabel* m_text;
};

} // namespace quelm
