#include "devservice/DevService.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace quelm::dev {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string randomToken(const char* prefix) {
    return std::string(prefix) + QUuid::createUuid().toString(QUuid::Id128).toStdString();
}

int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return -1;
}

// The service's end of the connection whose two ports are these, or -1. The library does not
// hand out its sockets: the one is found among the open files.
int socketOf(int localPort, int remotePort) {
    QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::Files | QDir::System)) {
        bool isNumber = false;
        const int fd = name.toInt(&isNumber);
        if (!isNumber) {
            continue;
        }
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localSize = sizeof(local);
        socklen_t peerSize = sizeof(peer);
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
            continue;
        }
        if (portOf(local) == localPort && portOf(peer) == remotePort) {
            return fd;
        }
    }
    return -1;
}

// Shuts the service's end of the connection that carried `request`.
void hangUp(const httplib::Request& request) {
    const int fd = socketOf(request.local_port, request.remote_port);
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
    }
}

// Reads and drops what the client sent that the service left unread (the body of a request
// answered by a script). A socket closed with bytes unread sends a reset instead of an orderly
// end, and the client's system then drops the part of the answer the client had not read yet:
// a long answer lost its tail whenever the client was behind.
void discardUnread(int localPort, int remotePort) {
    const int fd = socketOf(localPort, remotePort);
    if (fd < 0) {
        return;
    }
    char buffer[16384];
    while (::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT) > 0) {
    }
}

} // namespace

std::string LoggedRequest::header(const std::string& name) const {
    const std::string key = lower(name);
    for (const auto& [k, v] : headers) {
        if (lower(k) == key) {
            return v;
        }
    }
    return {};
}

bool LoggedRequest::hasHeader(const std::string& name) const {
    const std::string key = lower(name);
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& kv) { return lower(kv.first) == key; });
}

DevService::DevService()
    : m_server(std::make_unique<httplib::Server>()) {
    resetState();
    installCore();
    registerAuthRoutes(*this);
    registerRestRoutes(*this);
    registerChatRoutes(*this);
    registerProfileRoutes(*this);
    registerMediaRoutes(*this);
    registerWorkspaceRoutes(*this);
    registerAgentRoutes(*this);
    registerAdminRoutes(*this);
}

DevService::~DevService() {
    stop();
}

void DevService::resetState() {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_state = DevState{};
    loadDemoState(m_state);
    loadDemoWorkspaces(m_state);
}

void DevService::resetData() {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    DevState fresh;
    loadDemoState(fresh);
    loadDemoWorkspaces(fresh);
    fresh.accessTokens = std::move(m_state.accessTokens);
    fresh.refreshTokens = std::move(m_state.refreshTokens);
    fresh.authorizationCodes = std::move(m_state.authorizationCodes);
    fresh.issuedSecrets = std::move(m_state.issuedSecrets);
    fresh.revokedTokens = std::move(m_state.revokedTokens);
    m_state = std::move(fresh);
}

void DevService::installCore() {
    m_server->set_tcp_nodelay(true);
    // Only SO_REUSEADDR, for a quick restart: with the library's default SO_REUSEPORT a second
    // service could bind a port another one holds and the two would split its requests.
    m_server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    m_server->set_keep_alive_timeout(2);
    // One request per connection, closed by the answer's "Connection: close". A kept connection
    // is closed by the service once idle, and a request the client sends on it at that moment
    // (not yet aware of the close on a busy machine) is lost: a chat request, never sent twice,
    // fails as a connection lost.
    m_server->set_keep_alive_max_count(1);
    // Idle keep-alive connections and answers held at a gate each keep a worker; the default
    // pool of 8 would make other requests wait for them.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(32); };

    m_server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        {
            LoggedRequest entry;
            entry.method = req.method;
            entry.target = req.target;
            entry.path = req.path;
            for (const auto& [k, v] : req.headers) {
                entry.headers.emplace(k, v);
            }
            std::lock_guard<std::mutex> lock(m_logMutex);
            m_log.push_back(std::move(entry));
        }
        // Compressing an answer for a client on the same machine costs far more than it saves
        // (a 20,000-user list took seconds to brotli-compress); without this header the library
        // answers uncompressed. The request is the server's own mutable object.
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
        std::optional<ScriptedResponse> script;
        {
            std::lock_guard<std::mutex> lock(m_scriptMutex);
            auto it = m_scripts.find(req.method + " " + req.path);
            if (it != m_scripts.end()) {
                script = it->second;
                if (it->second.times > 0 && --it->second.times == 0) {
                    m_scripts.erase(it);
                }
            }
        }
        if (!script) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        if (script->hangUp) {
            hangUp(req);
            return httplib::Server::HandlerResponse::Handled;
        }
        std::optional<std::pair<int, int>> unreadBodyPorts;
        if (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0") {
            // The body stays unread: this connection cannot carry another request.
            res.set_header("Connection", "close");
            unreadBodyPorts.emplace(req.local_port, req.remote_port);
        }
        sendScripted(*script, res, unreadBodyPorts);
        return httplib::Server::HandlerResponse::Handled;
    });

    // Bodies are read after pre-routing; they join their log entry before the answer is written,
    // so a client that has its answer always finds the body logged.
    m_server->set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        const bool mayChangeData = req.method != "GET" && req.method != "HEAD" && req.path.rfind("/v1/", 0) == 0;
        if (!m_stateFile.empty() && (req.path.rfind("/auth/oauth2/", 0) == 0 || (m_keepData && mayChangeData))) {
            saveState();
        }
        if (req.body.empty()) {
            return;
        }
        std::lock_guard<std::mutex> lock(m_logMutex);
        for (auto it = m_log.rbegin(); it != m_log.rend(); ++it) {
            if (it->body.empty() && it->target == req.target && it->method == req.method) {
                it->body = req.body;
                break;
            }
        }
    });
}

void DevService::sendScripted(const ScriptedResponse& script, httplib::Response& res,
                              std::optional<std::pair<int, int>> unreadBodyPorts) {
    if (script.delayMs > 0 && !sleepUnlessStopping(std::chrono::milliseconds(script.delayMs))) {
        res.status = 503;
        return;
    }
    if (script.gate && !hold(script.gate)) {
        res.status = 503;
        return;
    }
    res.status = script.status;
    for (const auto& [k, v] : script.headers) {
        res.set_header(k, v);
    }
    if (script.chunks.empty() && !script.dropConnection && !script.stall && !script.chunkGate) {
        res.set_content(script.body, script.contentType.c_str());
        return;
    }
    auto chunks = script.chunks;
    if (chunks.empty() && !script.body.empty()) {
        chunks.push_back(script.body);
    }
    const int pause = script.chunkPauseMs;
    const bool drop = script.dropConnection;
    const bool stall = script.stall;
    const std::shared_ptr<Gate> gate = script.chunkGate;
    auto index = std::make_shared<size_t>(0);
    res.set_chunked_content_provider(
        script.contentType,
        [this, chunks, pause, drop, stall, gate, index, unreadBodyPorts](size_t, httplib::DataSink& sink) {
            if (*index < chunks.size()) {
                if (*index > 0 && pause > 0 && !sleepUnlessStopping(std::chrono::milliseconds(pause))) {
                    return false;
                }
                if (gate && !hold(gate)) {
                    return false;
                }
                const std::string& piece = chunks[*index];
                ++*index;
                return sink.write(piece.data(), piece.size());
            }
            if (drop) {
                return false;
            }
            if (stall) {
                // Hold the connection until the service stops, for 30 s at most: a client that
                // has left cannot be told here from one that still waits.
                for (int i = 0; i < 600 && sink.is_writable(); ++i) {
                    if (!sleepUnlessStopping(std::chrono::milliseconds(50))) {
                        break;
                    }
                }
                return false;
            }
            // The request's body has long arrived by the end of an answer sent in pieces.
            if (unreadBodyPorts) {
                discardUnread(unreadBodyPorts->first, unreadBodyPorts->second);
            }
            sink.done();
            return true;
        });
}

bool DevService::sleepUnlessStopping(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(m_holdMutex);
    return !m_stopping.wait_for(lock, duration, [this] { return m_stopped; });
}

bool DevService::hold(const std::shared_ptr<Gate>& gate) {
    {
        std::lock_guard<std::mutex> lock(m_holdMutex);
        if (m_stopped) {
            return false;
        }
        std::erase_if(m_heldGates, [](const std::weak_ptr<Gate>& held) { return held.expired(); });
        const bool known = std::any_of(m_heldGates.begin(), m_heldGates.end(),
                                       [&](const std::weak_ptr<Gate>& held) { return held.lock() == gate; });
        if (!known) {
            m_heldGates.push_back(gate);
        }
    }
    // Outside the lock: stop() abandons the gate, which wakes this wait.
    return gate->pass();
}

int DevService::start(int port) {
    if (m_thread.joinable()) {
        return m_port;
    }
    if (port == 0) {
        m_port = m_server->bind_to_any_port("127.0.0.1");
    } else {
        m_port = m_server->bind_to_port("127.0.0.1", port) ? port : -1;
    }
    if (m_port <= 0) {
        return m_port;
    }
    {
        std::lock_guard<std::mutex> lock(m_holdMutex);
        m_stopped = false;
    }
    m_listenEnded = false;
    m_thread = std::thread([this] {
        m_server->listen_after_bind();
        m_listenEnded = true;
    });
    // Until its loop runs, the server ignores stop(), and a stop that came too early would
    // leave the thread waiting for a connection forever.
    while (!m_server->is_running() && !m_listenEnded) {
        std::this_thread::yield();
    }
    if (!m_stateFile.empty()) {
        saveState();
    }
    return m_port;
}

bool DevService::keepStateIn(const std::string& path, KeptState kept, const std::string& dataOwner) {
    m_stateFile = path;
    m_keepData = kept != KeptState::SignIns;
    m_dataOwner = dataOwner;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    m_savedPort = std::clamp(saved.value(QStringLiteral("port")).toInt(), 0, 65535);
    std::lock_guard<std::mutex> lock(m_stateMutex);
    for (const QJsonValue& token : saved.value(QStringLiteral("refreshTokens")).toArray()) {
        if (token.isString() && !token.toString().isEmpty()) {
            m_state.refreshTokens.insert(token.toString().toStdString());
        }
    }
    const QJsonObject data = saved.value(QStringLiteral("data")).toObject();
    if (kept != KeptState::SignInsAndData || data.isEmpty() ||
        data.value(QStringLiteral("owner")).toString().toStdString() != dataOwner) {
        return false;
    }
    restoreData(m_state, data);
    return true;
}

void DevService::saveState() {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    QJsonArray tokens;
    for (const std::string& token : m_state.refreshTokens) {
        tokens.append(QString::fromStdString(token));
    }
    QJsonObject saved{{QStringLiteral("port"), m_port}, {QStringLiteral("refreshTokens"), tokens}};
    if (m_keepData) {
        QJsonObject data = savedData(m_state);
        data.insert(QStringLiteral("owner"), QString::fromStdString(m_dataOwner));
        saved.insert(QStringLiteral("data"), data);
    }
    QSaveFile file(QString::fromStdString(m_stateFile));
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    // The tokens are credentials, if only for this machine's demo.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(saved).toJson(QJsonDocument::Compact));
    file.commit();
}

void DevService::stop() {
    if (!m_thread.joinable()) {
        return;
    }
    // The server waits for its workers: wake every one that holds an answer first.
    std::vector<std::weak_ptr<Gate>> held;
    {
        std::lock_guard<std::mutex> lock(m_holdMutex);
        m_stopped = true;
        held.swap(m_heldGates);
    }
    m_stopping.notify_all();
    for (const auto& weak : held) {
        if (auto gate = weak.lock()) {
            gate->abandon();
        }
    }
    m_server->stop();
    m_thread.join();
}

std::string DevService::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void DevService::script(const std::string& method, const std::string& path, ScriptedResponse response) {
    std::lock_guard<std::mutex> lock(m_scriptMutex);
    m_scripts[method + " " + path] = std::move(response);
}

void DevService::unauthorizedOnce(const std::string& method, const std::string& path) {
    ScriptedResponse r;
    r.status = 401;
    r.body = R"({"error":"unauthorized"})";
    r.times = 1;
    script(method, path, r);
}

void DevService::clearScripts() {
    {
        std::lock_guard<std::mutex> lock(m_scriptMutex);
        m_scripts.clear();
    }
    std::vector<std::weak_ptr<Gate>> held;
    {
        std::lock_guard<std::mutex> lock(m_holdMutex);
        held.swap(m_heldGates);
    }
    for (const auto& weak : held) {
        if (auto gate = weak.lock()) {
            gate->open();
        }
    }
}

std::vector<LoggedRequest> DevService::requests() const {
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_log;
}

std::vector<LoggedRequest> DevService::requests(const std::string& method, const std::string& path) const {
    std::lock_guard<std::mutex> lock(m_logMutex);
    std::vector<LoggedRequest> out;
    for (const auto& r : m_log) {
        if (r.method == method && r.path == path) {
            out.push_back(r);
        }
    }
    return out;
}

void DevService::clearLog() {
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_log.clear();
}

std::pair<std::string, std::string> DevService::issueTokens() {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    auto access = randomToken("at_");
    auto refresh = randomToken("rt_");
    m_state.accessTokens.insert(access);
    m_state.refreshTokens.insert(refresh);
    m_state.issuedSecrets.push_back(access);
    m_state.issuedSecrets.push_back(refresh);
    return {access, refresh};
}

bool DevService::isAuthorized(const httplib::Request& req) {
    const std::string value = req.get_header_value("Authorization");
    static const std::string prefix = "Bearer ";
    if (value.rfind(prefix, 0) != 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_state.accessTokens.count(value.substr(prefix.size())) > 0;
}

bool DevService::requireAuthorization(const httplib::Request& req, httplib::Response& res) {
    if (isAuthorized(req)) {
        return true;
    }
    res.status = 401;
    res.set_content(R"({"error":"unauthorized"})", "application/json");
    return false;
}

} // namespace quelm::dev
