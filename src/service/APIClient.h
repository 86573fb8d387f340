#pragma once

#include "core/CancelToken.h"
#include "service/records/ConversationSummary.h"
#include "service/HTTP.h"
#include "service/json/DecodeInBackground.h"
#include "service/json/JSONDecoder.h"
#include "service/json/JSONEncoder.h"
#include "service/records/Me.h"
#include "service/records/StoredUIMessage.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quelm {

class AuthClient;

// The client's one door to the service's REST API. Holds the access token in memory only.
//
// Layers: perform (one request; on 401 one shared refresh and one resend, see there; no
// status check), send (perform, then 200-299 or APIError), sendJSON (a record body through the
// shared encoder, answer dropped), get/getList (send GET, then the shared decoder) and
// fetch/fetchList (perform GET, then the shared decoder whatever the status).
// Every operation takes a CancelToken; cancelling it aborts the request in flight.
class APIClient : public QObject {
    Q_OBJECT
public:
    explicit APIClient(AuthClient* auth, QObject* parent = nullptr);

    AuthClient* auth() const { return m_auth; }

    std::optional<QString> accessToken() const { return m_accessToken; }
    void setAccessToken(std::optional<QString> token);

    // On 401 a refresh renews the access token once for every request that carried the old one:
    // a request whose 401 comes while the refresh runs waits for it, one whose 401 comes after
    // it is resent with the new token. A token this client's refresh brought that the service
    // has answered only with 401 is not replaced while it lasts (its expires_in): a new one would
    // be refused the same way, and every rotation is a chance for another instance of the program
    // on the same keychain item to present a retired refresh token.
    QCoro::Task<HTTPResponse> perform(QString method, QString path,
                                      std::optional<QByteArray> body = std::nullopt,
                                      std::optional<QString> contentType = std::nullopt,
                                      CancelToken cancel = CancelToken());

    QCoro::Task<QByteArray> send(QString method, QString path, std::optional<QByteArray> body = std::nullopt,
                                 CancelToken cancel = CancelToken());

    // A body of record fields (field names as keys), written by the shared encoder.
    QCoro::Task<void> sendJSON(QString method, QString path, const QJsonObject& fields,
                               CancelToken cancel = CancelToken());

    template <typename T>
    QCoro::Task<void> sendJSON(QString method, QString path, const T& record,
                               CancelToken cancel = CancelToken()) {
        // Encoded before anything is sent, so an encoding failure sends nothing.
        return sendEncoded(std::move(method), std::move(path), sharedJSONEncoder().encodeRecord(record),
                           std::move(cancel));
    }

    template <typename T> QCoro::Task<T> get(QString path, CancelToken cancel = CancelToken()) {
        // Moved on, so that a long body is freed where it is decoded.
        QByteArray body = co_await send(QStringLiteral("GET"), std::move(path), std::nullopt, cancel);
        co_return co_await decoded<T>(std::move(body), cancel);
    }

    template <typename T> QCoro::Task<QList<T>> getList(QString path, CancelToken cancel = CancelToken()) {
        QByteArray body = co_await send(QStringLiteral("GET"), std::move(path), std::nullopt, cancel);
        co_return co_await decodedList<T>(std::move(body), cancel);
    }

    template <typename T> QCoro::Task<T> fetch(QString path, CancelToken cancel = CancelToken()) {
        HTTPResponse response =
            co_await perform(QStringLiteral("GET"), std::move(path), std::nullopt, std::nullopt, cancel);
        co_return co_await decoded<T>(std::move(response.body), cancel);
    }

    template <typename T> QCoro::Task<QList<T>> fetchList(QString path, CancelToken cancel = CancelToken()) {
        HTTPResponse response =
            co_await perform(QStringLiteral("GET"), std::move(path), std::nullopt, std::nullopt, cancel);
        co_return co_await decodedList<T>(std::move(response.body), cancel);
    }

    // Answers from this size on are decoded on a worker thread: a service that sends a list of
    // tens of thousands of records where it was asked for a few would otherwise freeze the
    // window for as long as the decoding takes, and on a slow machine a list of a few hundred
    // (a 1,000-message conversation, 190 KB) took more than a frame. Smaller ones, a couple of
    // milliseconds at most, are decoded at once.
    static constexpr qsizetype kBackgroundDecodeBytes = 32 * 1024;

    // GET "/v1/me"; any status, the body must be a Me.
    QCoro::Task<Me> fetchMe(CancelToken cancel = CancelToken());
    // POST "/v1/workspaces/switch" (200-299), then GET "/v1/me".
    QCoro::Task<Me> switchWorkspace(QString workspaceId, CancelToken cancel = CancelToken());
    QCoro::Task<QList<ConversationSummary>> listConversations(std::optional<QString> channel, int limit,
                                                              CancelToken cancel = CancelToken());
    // Exactly 200; 404 (no such conversation) as APIError, any other status as
    // URLError(BadServerResponse).
    QCoro::Task<QList<StoredUIMessage>> fetchConversationMessages(QString id,
                                                                  CancelToken cancel = CancelToken());
    // 200-299, else URLError(BadServerResponse).
    QCoro::Task<void> renameConversation(QString id, QString title, CancelToken cancel = CancelToken());
    QCoro::Task<void> deleteConversation(QString id, CancelToken cancel = CancelToken());

    // "/v1/workspaces/" + the slug as one path segment. Throws URLError(BadURL) like
    // encodePathSegment.
    static QString workspacePath(const QString& slug);

    // An id as exactly one path segment: ASCII letters, digits and "@!$&'()*+,-.:=_~"
    // stay, every other byte of its UTF-8 (also "/") becomes "%XX". Empty, "." and ".."
    // name nothing and would change the path: they throw URLError(BadURL).
    static QString encodePathSegment(const QString& id);

private:
    template <typename T> static QCoro::Task<T> decoded(QByteArray body, CancelToken cancel) {
        if (body.size() < kBackgroundDecodeBytes) {
            co_return sharedJSONDecoder().decode<T>(body);
        }
        T value = co_await decodeInBackground<T>(std::move(body));
        // The asker may have gone while the answer was decoded.
        cancel.throwIfCancelled();
        co_return value;
    }

    template <typename T>
    static QCoro::Task<QList<T>> decodedList(QByteArray body, CancelToken cancel,
                                             JSONDecoder decoder = sharedJSONDecoder()) {
        if (body.size() < kBackgroundDecodeBytes) {
            co_return decoder.decodeList<T>(body);
        }
        QList<T> value = co_await decodeListInBackground<T>(std::move(body), decoder);
        cancel.throwIfCancelled();
        co_return value;
    }

    QNetworkRequest buildRequest(const QString& path, bool hasBody,
                                 const std::optional<QString>& contentType) const;
    QCoro::Task<void> sendEncoded(QString method, QString path, QByteArray body, CancelToken cancel);

    // After an answer to a request that carried `presented`.
    void noteAnswer(const std::optional<QString>& presented, int status);

    AuthClient* m_auth;
    std::optional<QString> m_accessToken;

    // The token of this client's last refresh until the service answers a request carrying it
    // with anything but 401, and the end of its lifetime.
    struct UnprovenToken {
        QString token;
        QDeadlineTimer lifetime;
    };
    std::optional<UnprovenToken> m_unproven;
};

} // namespace quelm
