#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace quelm {

class AuthClient;

// The client's one door to the service's REST API. Holds the access token in memory only.
class APIClient : public QObject {
    Q_OBJECT
public:
    explicit APIClient(AuthClient* auth, QObject* parent = nullptr);

    AuthClient* auth() const { return m_auth; }

    std::optional<QString> accessToken() const { return m_accessToken; }
    void setAccessToken(std::optional<QString> token) { m_accessToken = std::move(token); }

private:
    AuthClient* m_auth;
    std::optional<QString> m_accessToken;
};

} // namespace quelm
