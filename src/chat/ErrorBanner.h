#pragma once

#include <QWidget>

class QLabel;

namespace quelm {

class SymbolButton;
class TextButton;

// Reports the last chat failure: "Something went wrong", the message (at most 3 lines),
// Retry and a dismiss button; a note is its message and the dismiss button alone.
class ErrorBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxMessageLines = 3;

    explicit ErrorBanner(QWidget* parent = nullptr);

    QString message() const { return m_message; }
    void setMessage(const QString& message);
    // Nothing went wrong that Retry could mend: neither the title nor Retry is shown.
    void setNote(bool note);

    TextButton* retryButton() const { return m_retry; }
    SymbolButton* dismissButton() const { return m_dismiss; }
    QWidget* contentRow() const { return m_content; }

    // The first lines of text that fit a width, the last one ending in "…" when cut.
    static QString elideToLines(const QString& text, const QFont& font, int width, int maxLines);

signals:
    void retryRequested();
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateMessageText();

    QString m_message;
    QWidget* m_content = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_messageLabel = nullptr;
    TextButton* m_retry = nullptr;
    SymbolButton* m_dismiss = nullptr;
};

} // namespace quelm
