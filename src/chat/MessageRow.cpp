#include "chat/MessageRow.h"

#include "ui/FocusHandOff.h"

#include <QFontMetrics>
#include <QHideEvent>

#include <algorithm>
#include <utility>

namespace quelm {

MessageRow::MessageRow(const ChatMessage& message, bool isLast, bool isStreaming, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
    , m_isLast(isLast)
    , m_isStreaming(isStreaming) {
    setObjectName(QStringLiteral("messageRow"));
    // It draws nothing itself: an answer's row growing as it streams in need not be drawn
    // again, only what its parts change.
    setAttribute(Qt::WA_StaticContents);
}

MessageRow::TextMeasures MessageRow::TextMeasures::of(const QFont& font) {
    const QFontMetrics metrics(font);
    return {metrics.lineSpacing(), std::max(1, metrics.averageCharWidth())};
}

int MessageRow::estimatedLines(const ChatMessage& message, int textWidth, const TextMeasures& measures,
                               int* tools) {
    const int perLine = std::max(10, textWidth / measures.charWidth);
    int lines = 0;
    int toolCount = 0;
    for (const MessagePart& part : message.parts) {
        if (part.isTool()) {
            ++toolCount;
            continue;
        }
        // Each line of the text, the empty ones too, wrapped at perLine characters.
        const QStringView text(part.text);
        qsizetype start = 0;
        while (true) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
            lines += 1 + static_cast<int>(((end < 0 ? text.size() : end) - start) / perLine);
            if (end < 0) {
                break;
            }
            start = end + 1;
        }
    }
    if (tools) {
        *tools = toolCount;
    }
    return std::max(1, lines);
}

void MessageRow::setMessage(const ChatMessage& message) {
    if (m_isStreaming && m_isLast && message.id == m_message.id) {
        takeGrowth(message);
    } else {
        m_message = message;
    }
    refresh();
}

void MessageRow::takeGrowth(const ChatMessage& message) {
    // An answer streaming in grows at the end of its text. Sharing the transcript's text, the
    // row made the transcript copy all of it at its next delta: megabytes per frame. The row
    // keeps texts of its own instead, and appends the new end to them.
    QList<MessagePart> previous = std::exchange(m_message.parts, {});
    m_message = message;
    for (qsizetype i = 0; i < m_message.parts.size(); ++i) {
        MessagePart& part = m_message.parts[i];
        if (!part.isText()) {
            continue;
        }
        QString own;
        if (i < previous.size() && previous[i].isText() && previous[i].id == part.id &&
            appendedTo(previous[i].text, part.text)) {
            own = std::move(previous[i].text);
            own.append(QStringView(part.text).sliced(own.size()));
        } else {
            own = QString(part.text.constData(), part.text.size());
        }
        part.text = std::move(own);
    }
}

bool MessageRow::appendedTo(const QString& before, const QString& after) {
    // Appended to, not changed: the new text still holds the old one's end where it was.
    if (before.size() > after.size()) {
        return false;
    }
    const qsizetype end = std::min<qsizetype>(before.size(), 64);
    return QStringView(after).sliced(before.size() - end, end) == QStringView(before).last(end);
}

void MessageRow::setIsLast(bool isLast) {
    if (m_isLast == isLast) {
        return;
    }
    m_isLast = isLast;
    refresh();
}

void MessageRow::setIsStreaming(bool isStreaming) {
    if (m_isStreaming == isStreaming) {
        return;
    }
    m_isStreaming = isStreaming;
    refresh();
}

void MessageRow::hideEvent(QHideEvent* event) {
    // The list hides a row it lets go (its message removed, as a regenerated answer's is, or
    // scrolled far away). A control of the row with the keyboard would pass it to the control
    // after the last row, the sidebar's "New chat"; it goes where the list sends it instead.
    if (!event->spontaneous()) {
        FocusHandOff::handOff({this}, this);
    }
    QWidget::hideEvent(event);
}

} // namespace quelm
