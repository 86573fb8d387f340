#pragma once

#include "service/Tokens.h"

#include <QObject>

#include <qcoro/qcorotask.h>

namespace quelm {

// Sign-in through the browser, the refresh shared by concurrent callers, and revocation.
class AuthClient : public QObject {
    Q_OBJECT
public:
    explicit AuthClient(QObject* parent = nullptr);

    // The refresh-token grant; concurrent callers share one token request.
    // Throws AuthError::sessionExpired() when the service refuses the stored token.
    virtual QCoro::Task<Tokens> refresh();
};

} // namespace quelm
