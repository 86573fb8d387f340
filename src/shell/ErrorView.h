#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;

namespace quelm {

// A failed sign-in: a warning symbol, the error's text as it was stored, and "Try again".
// A message taller than the window scrolls within its box; the button stays in view. Shown, the
// page has the keyboard on "Try again".
class ErrorView : public QWidget {
    Q_OBJECT
public:
    explicit ErrorView(const QString& message, QWidget* parent = nullptr);

    QString message() const;
    void setMessage(const QString& message);
    QPushButton* tryAgainButton() const { return m_tryAgain; }
    QScrollArea* messageArea() const { return m_messageArea; }

signals:
    void tryAgain();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_text; // as given; the label may show break opportunities added to it
    QLabel* m_message;
    QScrollArea* m_messageArea;
    QPushButton* m_tryAgain;
};

} // namespace quelm
