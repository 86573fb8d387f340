#pragma once

#include "media/ResolvedMediaURL.h"
#include "core/CancelToken.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace quelm {

// Fetches the media of answers (images, videos) for the views, adding the bearer token only
// where the origin rule allows and following redirects itself so the token never reaches
// another origin. The program creates one and hands it to the views that show media.
class MediaLoader : public QObject {
    Q_OBJECT
public:
    using TokenProvider = std::function<std::optional<QString>()>;

    static constexpr int kMaxRedirects = 10;

    // accessToken: where the current access token is read at request time, so a refreshed
    // token is used at once and no view holds one. Without it no request carries a token.
    explicit MediaLoader(TokenProvider accessToken = {}, QObject* parent = nullptr);

    // GETs target and returns the body of a 2xx answer. Throws URLError on a transfer
    // failure, a status outside 200-299 (BadServerResponse), a redirect to a scheme other
    // than http/https or too many redirects, and on cancellation.
    QCoro::Task<QByteArray> data(ResolvedMediaURL target, CancelToken cancel = CancelToken());

private:
    TokenProvider m_accessToken;
};

} // namespace quelm
