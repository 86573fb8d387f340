#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace quelm {

class AppState;

// A plain stand-in for the chat screen: the transcript as text and the draft. It only
// reads and binds the state; it sends nothing.
class ChatPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit ChatPlaceholder(AppState& state, QWidget* parent = nullptr);

private:
    void showTranscript();

    AppState& m_state;
    QPlainTextEdit* m_transcript;
    QLineEdit* m_draft;
};

} // namespace quelm
