/*
 * Builds authorised requests from service paths, sends them through HTTP::send and, on a 401,
 * coordinates one token refresh through AuthClient before a single resend. perform is the core
 * that every other call goes through, directly or via send; send turns statuses outside 200-299
 * into APIError, while the conversation calls apply their own status rules. m_accessToken and
 * m_unproven are shared by every request in flight, so each resumption first checks that the
 * client still exists, then compares tokens against the one its request actually carried.
 * encodePathSegment checks every id before it is placed in a path.
 */
#include "service/APIClient.h"

#include "core/errors/APIError.h"
#include "service/APIBaseURL.h"
#include "service/auth/AuthClient.h"
#include "service/records/SwitchWorkspaceRequest.h"
#include "core/errors/URLError.h"

#include <QJsonDocument>
#include <QPointer>

#include <algorithm>
#include <chrono>

namespace quelm {

namespace {
const QString kGet = QStringLiteral("GET");
// One day in seconds: the longest an unproven token can hold off another refresh.
constexpr qint64 kLongestTokenLifetime = 24 * 60 * 60;

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}
} // namespace

APIClient::APIClient(AuthClient* auth, QObject* parent)
    : QObject(parent)
    , m_auth(auth) {}

// Throws BadURL before anything is sent when the path does not resolve. The bearer header is sent
// only while a token is held, and Content-Type only with a body, defaulting to JSON.
QNetworkRequest APIClient::buildRequest(const QString& path, bool hasBody,
                                        const std::optional<QString>& contentType) const {
    const QUrl url = resolveAPIPath(path);
    if (url.isEmpty()) {
        throw URLError(URLError::Code::BadURL);
    }
    QNetworkRequest request = HTTP::makeRequest(url);
    if (m_accessToken) {
        request.setRawHeader("Authorization", "Bearer " + m_accessToken->toUtf8());
    }
    if (hasBody) {
        request.setRawHeader("Content-Type",
                             contentType.value_or(QStringLiteral("application/json")).toUtf8());
    }
    return request;
}

// A token set from outside did not come from this client's refresh, so any earlier unproven guard
// no longer applies.
void APIClient::setAccessToken(std::optional<QString> token) {
    m_accessToken = std::move(token);
    m_unproven.reset();
}

// Any status but 401 for the unproven token proves it and lifts the guard; a 401 leaves the guard
// in place until its deadline.
void APIClient::noteAnswer(const std::optional<QString>& presented, int status) {
    if (status != 401 && m_unproven && presented == m_unproven->token) {
        m_unproven.reset();
    }
}

QCoro::Task<HTTPResponse> APIClient::perform(QString method, QString path, std::optional<QByteArray> body,
                                             std::optional<QString> contentType, CancelToken cancel) {
    const QByteArray verb = method.toUtf8();
    // An answer may arrive after this client is gone (its owner was torn down with requests
    // in flight); it then ends as a cancellation instead of touching freed state.
    QPointer<APIClient> self(this);
    // Captured before suspending, so the comparisons after the answer tell this request's token
    // apart from one another request's refresh installed meanwhile.
    const std::optional<QString> presented = m_accessToken;
    HTTPResponse first =
        co_await HTTP::send(buildRequest(path, body.has_value(), contentType), verb, body, cancel);
    if (!self) {
        throw URLError(URLError::Code::Cancelled);
    }
    noteAnswer(presented, first.status);
    // Without a sign-in client there is no session to renew: the 401 is the answer.
    if (first.status != 401 || !m_auth) {
        co_return first;
    }
    // A cleared token (nullopt) does not count as renewed and leads to a refresh.
    const bool renewedMeanwhile = m_accessToken && m_accessToken != presented;
    if (!renewedMeanwhile) {
        // The token presented is the one this client's last refresh brought, the service has only
        // refused it, and its lifetime is still running, so the 401 is returned without another
        // refresh.
        if (m_unproven && presented == m_unproven->token && !m_unproven->lifetime.hasExpired()) {
            co_return first;
        }
        // The refresh is shared with every other caller that got a 401; a failure (for
        // example an expired session) reaches each of them as it is and nothing is resent.
        const Tokens tokens = co_await m_auth->refresh();
        if (!self) {
            throw URLError(URLError::Code::Cancelled);
        }
        // A refresh that returns the token already held is not marked unproven again.
        if (m_accessToken != tokens.accessToken) {
            m_accessToken = tokens.accessToken;
            // Bounded, as the service's number may be anything.
            const qint64 lifetime = std::clamp<qint64>(tokens.expiresIn, 0, kLongestTokenLifetime);
            m_unproven = UnprovenToken{tokens.accessToken, QDeadlineTimer(std::chrono::seconds(lifetime))};
        }
    }
    // Checked here because a refresh may have taken a while; a cancelled request is not resent.
    cancel.throwIfCancelled();
    // The resend carries whatever token is current now, either the one from the refresh or one
    // installed by another request. A 401 to it is returned as it is, with no further refresh.
    const std::optional<QString> resent = m_accessToken;
    HTTPResponse second =
        co_await HTTP::send(buildRequest(path, body.has_value(), contentType), verb, body, cancel);
    // Unlike the first answer, a client gone by now does not turn the resend's answer into a
    // cancellation; it is still returned to the caller.
    if (self) {
        self->noteAnswer(resent, second.status);
    }
    co_return second;
}

QCoro::Task<QByteArray> APIClient::send(QString method, QString path, std::optional<QByteArray> body,
                                        CancelToken cancel) {
    const HTTPResponse response =
        co_await perform(std::move(method), std::move(path), std::move(body), std::nullopt, cancel);
    if (!isSuccess(response.status)) {
        throw APIError::fromResponse(response.status, response.body);
    }
    co_return response.body;
}

QCoro::Task<void> APIClient::sendJSON(QString method, QString path, const QJsonObject& fields,
                                      CancelToken cancel) {
    return sendEncoded(std::move(method), std::move(path), sharedJSONEncoder().encode(fields),
                       std::move(cancel));
}

// The response body is discarded; only send's status check matters here.
QCoro::Task<void> APIClient::sendEncoded(QString method, QString path, QByteArray body, CancelToken cancel) {
    co_await send(std::move(method), std::move(path), std::move(body), cancel);
}

QCoro::Task<Me> APIClient::fetchMe(CancelToken cancel) {
    return fetch<Me>(QStringLiteral("/v1/me"), std::move(cancel));
}

QCoro::Task<Me> APIClient::switchWorkspace(QString workspaceId, CancelToken cancel) {
    const SwitchWorkspaceRequest request{workspaceId};
    // fetchMe runs only after the POST succeeded, since send throws on a status outside 200-299.
    co_await sendJSON(QStringLiteral("POST"), QStringLiteral("/v1/workspaces/switch"), request, cancel);
    co_return co_await fetchMe(cancel);
}

QCoro::Task<QList<ConversationSummary>> APIClient::listConversations(std::optional<QString> channel,
                                                                     int limit, CancelToken cancel) {
    QString path = QStringLiteral("/v1/conversations?limit=") + QString::number(limit);
    if (channel) {
        // The one caller passes the constant "chat_ui"; it goes in as it is.
        path += QStringLiteral("&channel=") + *channel;
    }
    co_return co_await fetchList<ConversationSummary>(path, cancel);
}

QCoro::Task<QList<StoredUIMessage>> APIClient::fetchConversationMessages(QString id, CancelToken cancel) {
    const QString path =
        QStringLiteral("/v1/conversations/") + encodePathSegment(id) + QStringLiteral("/messages");
    // perform rather than send, so the status rules below replace send's APIError for every
    // status.
    const HTTPResponse response = co_await perform(kGet, path, std::nullopt, std::nullopt, cancel);
    if (response.status == 404) {
        // An id the service does not know, which no second try changes.
        throw APIError::fromResponse(response.status, response.body);
    }
    if (response.status != 200) {
        throw URLError(URLError::Code::BadServerResponse);
    }
    // Stored messages keep their own key spelling ("toolCallId"): default keys.
    QCoro::Task<QList<StoredUIMessage>> decoding =
        decodedList<StoredUIMessage>(response.body, cancel, JSONDecoder());
    co_return co_await decoding;
}

QCoro::Task<void> APIClient::renameConversation(QString id, QString title, CancelToken cancel) {
    const QString path = QStringLiteral("/v1/conversations/") + encodePathSegment(id);
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("title"), title}}).toJson(QJsonDocument::Compact);
    const HTTPResponse response = co_await perform(QStringLiteral("PATCH"), path, body, std::nullopt, cancel);
    if (!isSuccess(response.status)) {
        throw URLError(URLError::Code::BadServerResponse);
    }
}

QCoro::Task<void> APIClient::deleteConversation(QString id, CancelToken cancel) {
    const QString path = QStringLiteral("/v1/conversations/") + encodePathSegment(id);
    co_await send(QStringLiteral("DELETE"), path, std::nullopt, cancel);
}

QString APIClient::workspacePath(const QString& slug) {
    return QStringLiteral("/v1/workspaces/") + encodePathSegment(slug);
}

// Non-ASCII bytes are always escaped: "a/b é" becomes "a%2Fb%20%C3%A9". Throws before encoding
// anything when the id is empty, "." or "..".
QString APIClient::encodePathSegment(const QString& id) {
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) {
        throw URLError(URLError::Code::BadURL);
    }
    static const QByteArray kept = QByteArrayLiteral("@!$&'()*+,-.:=_~");
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    const QByteArray utf8 = id.toUtf8();
    // Only a lower bound; each escaped byte takes three characters.
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum || (c < 0x80 && kept.contains(ch))) {
            out += QLatin1Char(ch);
        } else {
            out += QLatin1Char('%');
            // High nibble first: byte 0xC3 gives "C" then "3".
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 0xF]);
        }
    }
    return out;
}

} // namespace quelm
