// The last-conversation cache file, read at start-up from whatever the disk holds.
//
// Properties: any bytes decode or are refused without harm, and a decoded snapshot is never
// empty; what the app writes back for it decodes again to the same transcript, and writing that
// gives the same bytes (a conversation survives any number of restarts unchanged).
#include "support/FuzzSupport.h"

#include "conversation/ConversationCache.h"

#include <QStringList>

#include <cstdint>

using namespace quelm;

namespace {

// The transcript as the cache keeps it: no message or part ids, no dates, no tool states
// beyond failed or not.
QString describe(const ConversationCache::Snapshot& s) {
    QStringList out;
    out << QStringLiteral("conversation %1, owner %2")
               .arg(s.conversationID.value_or(QStringLiteral("<none>")),
                    s.ownerUserID.value_or(QStringLiteral("<none>")));
    for (const ChatMessage& m : s.messages) {
        out << (m.isUser() ? QStringLiteral("user") : QStringLiteral("assistant"));
        for (const MessagePart& p : m.parts) {
            if (p.isText()) {
                out << QStringLiteral("  text %1").arg(p.text);
            } else {
                out << QStringLiteral("  tool %1 %2 in=%3 out=%4 err=%5 failed=%6")
                           .arg(p.tool.callID, p.tool.name, p.tool.inputJSON, p.tool.outputJSON,
                                p.tool.errorText.value_or(QStringLiteral("<none>")))
                           .arg(p.tool.state == ToolState::Failed);
            }
        }
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<ConversationCache::Snapshot> first = ConversationCache::decode(bytes);
    if (!first) {
        return 0;
    }
    fuzz::check(!first->messages.isEmpty(), "a decoded snapshot has messages");

    const QByteArray written =
        ConversationCache::encode(first->conversationID, first->messages, first->ownerUserID);
    const std::optional<ConversationCache::Snapshot> second = ConversationCache::decode(written);
    fuzz::check(second.has_value(), "what the cache writes it reads again", fuzz::show(written));
    fuzz::check(describe(*second) == describe(*first), "a written snapshot reads back as the same transcript",
                QStringLiteral("read:\n%1\nread back:\n%2").arg(describe(*first), describe(*second)));

    const QByteArray rewritten =
        ConversationCache::encode(second->conversationID, second->messages, second->ownerUserID);
    fuzz::check(rewritten == written, "writing a read-back snapshot gives the same bytes",
                QStringLiteral("first:  %1\nsecond: %2").arg(fuzz::show(written), fuzz::show(rewritten)));
    return 0;
}
