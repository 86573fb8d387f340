#pragma once

#include <QWidget>

#include <optional>

class QMessageBox;
class QVariantAnimation;

namespace quelm {

class AutoGrowTextEdit;
class ChatSession;
class SymbolButton;

// The chat screen's composer row: the attach button, the growing input bound to the draft,
// and the send button that becomes a stop button while an answer streams. Return sends,
// Shift-Return breaks the line; the screen's Escape stops.
class Composer : public QWidget {
    Q_OBJECT
public:
    explicit Composer(ChatSession& chat, QWidget* parent = nullptr);

    // Draft with space separators and tabs trimmed (not line breaks) is not empty.
    static bool canSend(const QString& draft);

    AutoGrowTextEdit* input() const { return m_input; }
    SymbolButton* attachButton() const { return m_attach; }
    SymbolButton* sendButton() const { return m_send; }
    SymbolButton* stopButton() const { return m_stop; }

    // The picker's result: reads the file off the GUI thread, then inlines it or raises the
    // alert.
    void importFile(const QString& path);
    // Appends the fenced block to the draft and focuses the input.
    void inlineAttachment(const QString& fileName, const QString& text);
    std::optional<QString> attachmentError() const { return m_attachmentError; }
    void setAttachmentError(std::optional<QString> message);
    QMessageBox* attachmentAlert() const { return m_alert; }

    void focusInput();
    void stop();

signals:
    // An import finished (inlined or failed); tests wait for it.
    void attachmentHandled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void openFilePicker();
    void updateButtons();
    void applySendLook(qreal enabledness);

    ChatSession& m_chat;
    SymbolButton* m_attach = nullptr;
    AutoGrowTextEdit* m_input = nullptr;
    SymbolButton* m_send = nullptr;
    SymbolButton* m_stop = nullptr;
    QVariantAnimation* m_sendFade = nullptr;
    qreal m_sendLook = 0;
    bool m_showFilePicker = false;
    std::optional<QString> m_attachmentError;
    QMessageBox* m_alert = nullptr;
};

} // namespace quelm
