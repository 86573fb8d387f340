#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace quelm {

// A failed sign-in: a warning symbol, the error's text as it was stored, and "Try again".
class ErrorView : public QWidget {
    Q_OBJECT
public:
    explicit ErrorView(const QString& message, QWidget* parent = nullptr);

    QString message() const;
    void setMessage(const QString& message);
    QPushButton* tryAgainButton() const { return m_tryAgain; }

signals:
    void tryAgain();

private:
    QLabel* m_message;
    QPushButton* m_tryAgain;
};

} // namespace quelm
