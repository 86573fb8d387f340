#include "service/APIClient.h"

#include "service/AuthClient.h"

namespace quelm {

APIClient::APIClient(AuthClient* auth, QObject* parent)
    : QObject(parent)
    , m_auth(auth)
{
}

} // namespace quelm
