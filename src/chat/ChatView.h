#pragma once

#include "chat/ChatBackdrop.h"
#include "chat/ChatServices.h"
#include "chat/ConversationTitle.h"
#include "chat/MessageRow.h"
#include "chat/RowScreen.h"
#include "conversation/ChatMessage.h"

#include <QPointer>
#include <QUuid>
#include <QTimer>
#include <QWidget>

#include <optional>

class QPainter;
class QShortcut;
class QStackedLayout;

namespace quelm {

class BackdropVeil;
class ChatSession;
class QuelmSettingsStore;
class SessionStatus;
class ModelPicker;
class Composer;

class EditSession;
class ElidedLabel;
class ErrorBanner;
class MessageList;

// The conversation screen: header with the title, the message list (or the "quelm" hero for
// a new conversation), the error banner, the agent's progress note, the suggestion chip and
// the composer card. Each host builds its own: scroll following, the open edit box and the
// input focus are per screen. Its rows draw its background through RowScreen.
class ChatView : public QWidget, public RowScreen {
    Q_OBJECT
public:
    // chat: the open conversation; session and settings: who is signed in and the agent's
    // settings, for the model picker; services: the process's media loader, votes and
    // timestamp ticker. All of them outlive the view.
    ChatView(ChatSession& chat, const SessionStatus& session, QuelmSettingsStore* settings,
             const ChatServices& services, QWidget* parent = nullptr);
    ~ChatView() override;

    bool isEmptyState() const;
    std::optional<QUuid> editingMessageID() const;
    bool stickToBottom() const;

    // The screen's background (window colour and the accent tint) over `area`, in this
    // widget's coordinates, drawn with `area`'s top-left at the painter's origin. `exposed`, in
    // the same coordinates, is what the paint event asks for when that is less than `area`.
    void paintBackdrop(QPainter& painter, const QRect& area, const QRegion& exposed = {});
    // Where the backdrop is not the plain window colour (the tint), in this widget's
    // coordinates: the only part of it that does not look the same when shifted.
    QRegion tintRegion() const;

    // RowScreen: the same for widgets on this screen, in their coordinates.
    void paintBackdropBehind(const QWidget* widget, QPainter& painter, const QRect& area,
                             const QRegion& exposed) override;
    std::optional<QColor> plainBackdropBehind(const QWidget* widget, const QRect& area) const override;
    QRegion tintRegionOver(const QWidget* widget) const override;
    const ChatBackdrop& backdrop() const { return m_backdrop; }

    void requestHistorySearchFocus();
    void startNewConversation();

    // Parts of the screen, for tests and hosts.
    MessageList* messageList() const { return m_list; }
    Composer* composer() const { return m_composer; }
    ErrorBanner* errorBanner() const { return m_banner; }
    QWidget* hero() const { return m_hero; }
    QWidget* header() const { return m_header; }
    ModelPicker* modelPicker() const { return m_modelPicker; }
    QWidget* agentProgressRow() const { return m_progressRow; }
    QString agentProgressText() const;
    QWidget* promptSuggestionChip() const { return m_chip; }
    MessageRow* rowAt(int index) const;
    const ConversationTitle& headerTitle() const { return m_headerTitle; }
    // Whether the streamed answer's row has yet to take its latest text: it does once a frame.
    bool hasPendingStreamedText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildRow(int index);
    int estimateHeight(int index, int width) const;
    MessageRow* makeRow(int index);

    bool updateRow(int index, QWidget* row);
    void onInserted(int first, int last);
    void onRemoved(int first);
    void onReset();
    void onStreamingChanged();
    void afterTranscriptChange();
    void resetOnConversationChange();
    void reloadOnActivation();
    void showRow(QWidget* row, bool shown);
    void updateHeader();
    void updateMode(bool animated);
    void updateBanner();
    void updateProgress();
    void updateChip();
    void updateShortcuts();
    void acceptSuggestion();

    ChatSession& m_chat;
    ChatServices m_services;
    EditSession* m_editing = nullptr;

    QWidget* m_header = nullptr;
    ModelPicker* m_modelPicker = nullptr;
    ElidedLabel* m_title = nullptr;
    ConversationTitle m_headerTitle;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_hero = nullptr;
    // Over the list while it fades in after the empty state.
    QPointer<BackdropVeil> m_listVeil;
    MessageList* m_list = nullptr;
    QWidget* m_bannerRow = nullptr;
    ErrorBanner* m_banner = nullptr;
    QWidget* m_progressRow = nullptr;
    ElidedLabel* m_progressText = nullptr;
    QWidget* m_chipRow = nullptr;
    QWidget* m_chip = nullptr;
    Composer* m_composer = nullptr;
    QShortcut* m_stopShortcut = nullptr;

    std::optional<QUuid> m_lastMessageID;
    ChatBackdrop m_backdrop;

    // What the estimates measured of the text font, measured again when the fonts change.
    mutable std::optional<MessageRow::TextMeasures> m_estimateMeasures;
    bool m_emptyMode = true;
    bool m_wasActive = false;
    bool m_appeared = false;
};

} // namespace quelm
