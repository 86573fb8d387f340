#include "service/AuthClient.h"

#include "service/AuthError.h"

namespace quelm {

AuthClient::AuthClient(QObject* parent)
    : QObject(parent)
{
}

QCoro::Task<Tokens> AuthClient::refresh()
{
    // Until the sign-in client lands there is no stored session to renew.
    throw AuthError::sessionExpired();
    co_return Tokens{};
}

} // namespace quelm
