/*
 * Serves a local OAuth authorization-code flow with PKCE for a single client. The authorize page
 * checks the request, mints a one-time code bound to its challenge and redirect URI, and hands it
 * back either through a Continue link or an immediate 302. The token endpoint trades that code, or
 * a refresh token, for a new pair from DevService::issueTokens, consuming whatever was presented.
 * Revocation records the token and drops it from the refresh set. Shared data lives in DevState
 * and is read or changed only inside service.withState, so concurrent requests see consistent
 * codes and tokens.
 */
#include "devservice/DevService.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

// The OAuth routes: the sign-in page, the token endpoint and revocation.
//
// The sign-in page can be scripted through DevState::extras["auth"]:
//   "redirect":    "approve" (default): Continue leads to redirect_uri with code and state;
//                  "deny":      Continue leads to redirect_uri with error=access_denied and state;
//                  "dropState": Continue leads to redirect_uri with a code but no state;
//                  "never":     the page offers no way on, the client never sees a redirect.
//   "autoApprove": true answers the authorize request with a 302 straight to where Continue
//                  would lead, for runs without anyone to press the button. The environment
//                  variable QUELM_DEVSERVICE_AUTO_APPROVE=1 does the same for the executable.
// The token and revoke routes can be scripted like any route with DevService::script.

namespace quelm::dev {

namespace {

// The only client_id that both the authorize page and the token endpoint accept; any other value
// is refused before anything is stored.
const std::string kClientId = "quelm-apple";
const std::string kAuthArea = "auth";
// Seconds reported as expires_in in every token answer; nothing in these routes enforces it.
constexpr int kAccessLifetime = 3600;

// Used for text and for attribute values alike; the Continue href needs it because the query
// carries "&" between code and state.
std::string escapeHtml(const QString& text) {
    return text.toHtmlEscaped().toStdString();
}

// An application/x-www-form-urlencoded body: "+" is a space, the rest percent-decoded.
std::map<std::string, std::string> parseForm(const std::string& body) {
    std::map<std::string, std::string> fields;
    const QByteArray bytes = QByteArray::fromStdString(body);
    for (const QByteArray& pair : bytes.split('&')) {
        if (pair.isEmpty()) {
            continue;
        }
        // A pair without "=" becomes a field with an empty value, so "flag" yields {"flag", ""}.
        const qsizetype eq = pair.indexOf('=');
        QByteArray name = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // "+" is replaced before percent-decoding, so an encoded plus stays literal: "a+b%2B"
        // decodes to "a b+".
        name.replace('+', ' ');
        value.replace('+', ' ');
        // The first occurrence of a field counts.
        fields.emplace(QByteArray::fromPercentEncoding(name).toStdString(),
                       QByteArray::fromPercentEncoding(value).toStdString());
    }
    return fields;
}

// Absent and empty fields read the same, so a missing client_id simply fails the comparison with
// kClientId.
std::string field(const std::map<std::string, std::string>& form, const std::string& name) {
    auto it = form.find(name);
    return it == form.end() ? std::string() : it->second;
}

// The PKCE S256 transform: the SHA-256 of the verifier's bytes in base64url without padding. The
// 32-byte digest always gives 43 characters, the length the authorize route demands of
// code_challenge.
std::string s256(const std::string& verifier) {
    return QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

// The JSON error shape OAuth clients parse, marked no-store so no error answer is cached.
void oauthError(httplib::Response& res, int status, const std::string& error,
                const std::string& description) {
    res.status = status;
    const QJsonObject body{{"error", QString::fromStdString(error)},
                           {"error_description", QString::fromStdString(description)}};
    res.set_header("Cache-Control", "no-store");
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

// Title and content go into the page unescaped; callers pass constant titles and escape anything
// taken from the request.
void htmlPage(httplib::Response& res, int status, const std::string& title, const std::string& content) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(
        "<!doctype html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>" + title +
            "</title></head>\n<body style=\"font-family:sans-serif;display:flex;min-height:100vh;"
            "margin:0;align-items:center;justify-content:center;background:#fafafa;color:#1a1a1a\">\n"
            "<main style=\"text-align:center\">\n<h1 style=\"font-size:20px\">" +
            title + "</h1>\n" + content + "\n</main>\n</body>\n</html>\n",
        "text/html; charset=utf-8");
}

bool isLoopbackRedirect(const std::string& redirectUri) {
    static const QRegularExpression pattern(QStringLiteral("^http://127\\.0\\.0\\.1:([0-9]{1,5})/callback$"));
    const auto match = pattern.match(QString::fromStdString(redirectUri));
    if (!match.hasMatch()) {
        return false;
    }
    const int port = match.captured(1).toInt();
    return port > 0 && port <= 65535;
}

// Checks exact length and the base64url alphabet only; the pattern alone would also accept an
// empty string, which the length test rules out.
bool isBase64Url(const std::string& text, size_t length) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]*$"));
    return text.size() == length && pattern.match(QString::fromStdString(text)).hasMatch();
}

void handleAuthorize(DevService& service, const httplib::Request& req, httplib::Response& res) {
    const std::string responseType = req.get_param_value("response_type");
    const std::string clientId = req.get_param_value("client_id");
    const std::string redirectUri = req.get_param_value("redirect_uri");
    const std::string challenge = req.get_param_value("code_challenge");
    const std::string method = req.get_param_value("code_challenge_method");
    const std::string state = req.get_param_value("state");

    // Never redirect anywhere before the request is known to be sound.
    std::string problem;
    // Checks run in this order and only the first failure is reported. state is optional and is
    // never checked.
    if (responseType != "code") {
        problem = "response_type must be code";
    } else if (clientId != kClientId) {
        problem = "unknown client_id";
    } else if (!isLoopbackRedirect(redirectUri)) {
        problem = "redirect_uri must be http://127.0.0.1:<port>/callback";
    } else if (method != "S256") {
        problem = "code_challenge_method must be S256";
    } else if (!isBase64Url(challenge, 43)) {
        problem = "code_challenge must be 43 base64url characters";
    }
    // Answers with a page instead of redirecting, since redirect_uri may be the very parameter
    // that failed.
    if (!problem.empty()) {
        htmlPage(res, 400, "Invalid sign-in request",
                 "<p>" + escapeHtml(QString::fromStdString(problem)) + "</p>");
        return;
    }

    // Reads the script settings and the account under the lock and returns copies. The account
    // shows as "name (email)", as the email alone when there is no name, or as empty when neither
    // is set.
    const auto [mode, autoApprove, who] = service.withState([](DevState& s) {
        const QJsonObject auth = s.extras[kAuthArea];
        const QJsonObject user = s.me.value("user").toObject();
        QString name = user.value("name").toString();
        const QString email = user.value("email").toString();
        if (!email.isEmpty()) {
            name = name.isEmpty() ? email : name + " (" + email + ")";
        }
        return std::tuple(auth.value("redirect").toString("approve"), auth.value("autoApprove").toBool(),
                          name);
    });
    const bool autoFromEnvironment =
        qEnvironmentVariable("QUELM_DEVSERVICE_AUTO_APPROVE") == QLatin1String("1");

    // No code is minted in this mode, so nothing can later be exchanged.
    if (mode == QLatin1String("never")) {
        htmlPage(res, 200, "Sign in to quelm", "<p>Waiting for approval.</p>");
        return;
    }

    QUrlQuery query;
    if (mode == QLatin1String("deny")) {
        query.addQueryItem("error", "access_denied");
    } else {
        // Only non-deny modes mint a code. It is stored with its challenge and redirect URI, which
        // the token exchange compares against, and is also appended to issuedSecrets.
        const std::string code = "code_" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
        service.withState([&](DevState& s) {
            s.authorizationCodes[code] = {challenge, redirectUri};
            s.issuedSecrets.push_back(code);
        });
        query.addQueryItem("code", QString::fromStdString(code));
    }
    // An empty state is left out in every mode, not only in dropState.
    if (mode != QLatin1String("dropState") && !state.empty()) {
        query.addQueryItem("state", QString::fromStdString(state));
    }
    // setQuery replaces the whole query; the accepted redirect pattern never has one to lose.
    QUrl target(QString::fromStdString(redirectUri));
    target.setQuery(query);
    const std::string location = target.toString(QUrl::FullyEncoded).toStdString();

    // Either the script flag or the environment variable skips the page; the Location is the same
    // URL the Continue link would carry.
    if (autoApprove || autoFromEnvironment) {
        res.status = 302;
        res.set_header("Location", location);
        res.set_header("Cache-Control", "no-store");
        return;
    }
    const std::string account =
        who.isEmpty() ? std::string() : "<p>Signing in as " + escapeHtml(who) + ".</p>\n";
    htmlPage(res, 200, "Sign in to quelm",
             account + "<p><a id=\"continue\" href=\"" + escapeHtml(QString::fromStdString(location)) +
                 "\" style=\"display:inline-block;padding:8px 20px;border-radius:6px;background:#1a1a1a;"
                 "color:#fff;text-decoration:none\">Continue</a></p>");
}

// Gets a fresh access and refresh pair from the service and returns it as a no-store Bearer
// answer.
void answerTokens(DevService& service, httplib::Response& res) {
    const auto [access, refresh] = service.issueTokens();
    const QJsonObject body{{"access_token", QString::fromStdString(access)},
                           {"token_type", "Bearer"},
                           {"expires_in", kAccessLifetime},
                           {"refresh_token", QString::fromStdString(refresh)}};
    res.status = 200;
    res.set_header("Cache-Control", "no-store");
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

void handleToken(DevService& service, const httplib::Request& req, httplib::Response& res) {
    // rfind at position 0 is a prefix test, so "application/x-www-form-urlencoded; charset=utf-8"
    // is accepted too.
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0) {
        oauthError(res, 400, "invalid_request", "the body must be form-encoded");
        return;
    }
    const auto form = parseForm(req.body);
    // The client is checked before the grant type, so a wrong client gets 401 even when the grant
    // is also bad.
    if (field(form, "client_id") != kClientId) {
        oauthError(res, 401, "invalid_client", "unknown client_id");
        return;
    }
    const std::string grant = field(form, "grant_type");
    if (grant == "authorization_code") {
        const std::string code = field(form, "code");
        const std::string verifier = field(form, "code_verifier");
        const std::string redirectUri = field(form, "redirect_uri");
        // A code works once, whether or not this exchange succeeds.
        const auto issued = service.withState([&](DevState& s) {
            std::optional<std::pair<std::string, std::string>> found;
            auto it = s.authorizationCodes.find(code);
            if (it != s.authorizationCodes.end()) {
                found = it->second;
                s.authorizationCodes.erase(it);
            }
            return found;
        });
        if (!issued) {
            oauthError(res, 400, "invalid_grant", "unknown or used authorization code");
            return;
        }
        // The redirect URI must match the authorization request byte for byte; the code is already
        // consumed when this fails.
        if (redirectUri != issued->second) {
            oauthError(res, 400, "invalid_grant", "redirect_uri differs from the authorization request");
            return;
        }
        // The verifier length is bounded to 43–128 characters before hashing; a too-short verifier
        // is refused even if its hash would match.
        if (verifier.size() < 43 || verifier.size() > 128 || s256(verifier) != issued->first) {
            oauthError(res, 400, "invalid_grant", "code_verifier does not match the code_challenge");
            return;
        }
        answerTokens(service, res);
        return;
    }
    if (grant == "refresh_token") {
        const std::string token = field(form, "refresh_token");
        // Every refresh retires the presented token.
        const bool known = service.withState([&](DevState& s) { return s.refreshTokens.erase(token) > 0; });
        if (!known) {
            oauthError(res, 400, "invalid_grant", "unknown, used or revoked refresh token");
            return;
        }
        answerTokens(service, res);
        return;
    }
    // Any other or missing grant_type ends here.
    oauthError(res, 400, "unsupported_grant_type", "grant_type must be authorization_code or refresh_token");
}

// Unlike the token route, this one checks neither Content-Type nor client_id. An empty token is
// not recorded.
void handleRevoke(DevService& service, const httplib::Request& req, httplib::Response& res) {
    const auto form = parseForm(req.body);
    const std::string token = field(form, "token");
    if (!token.empty()) {
        service.withState([&](DevState& s) {
            s.revokedTokens.push_back(token);
            s.refreshTokens.erase(token);
        });
    }
    // Revocation answers 200 whether or not the token was known.
    res.status = 200;
    res.set_content("", "text/plain");
}

} // namespace

// Each handler captures the service by reference, so the service must outlive its server.
void registerAuthRoutes(DevService& service) {
    service.server().Get("/auth/oauth2/authorize",
                         [&service](const httplib::Request& req, httplib::Response& res) {
                             handleAuthorize(service, req, res);
                         });
    service.server().Post(
        "/auth/oauth2/token",
        [&service](const httplib::Request& req, httplib::Response& res) { handleToken(service, req, res); });
    service.server().Post(
        "/auth/oauth2/revoke",
        [&service](const httplib::Request& req, httplib::Response& res) { handleRevoke(service, req, res); });
}

} // namespace quelm::dev
