#pragma once

#include "devservice/DevState.h"
#include "devservice/Gate.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

class QDateTime;

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace quelm::dev {

// A request as the service received it.
struct LoggedRequest {
    std::string method;
    std::string target; // raw request target, exactly as received
    std::string path;   // decoded path without query
    std::multimap<std::string, std::string> headers;
    std::string body;

    std::string header(const std::string& name) const; // case-insensitive, empty when absent
    bool hasHeader(const std::string& name) const;
};

// What a scripted route answers instead of its normal handler.
struct ScriptedResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    int delayMs = 0;
    // When not empty the body is sent chunked, these pieces in order, with a pause between.
    std::vector<std::string> chunks;
    int chunkPauseMs = 0;
    // Close the connection after the status line, headers and any chunks, without finishing.
    bool dropConnection = false;
    // Close the connection as soon as the request is in, without answering anything.
    bool hangUp = false;
    // Keep the connection open without sending more after the chunks (until the service stops).
    bool stall = false;
    // How many requests this script answers; -1 for all. Afterwards the route answers normally.
    int times = -1;
    // When set, the answer waits here (after any delay) before anything of it is sent.
    std::shared_ptr<Gate> gate;
    // When set, every chunk waits here before it is sent (the headers go out first).
    std::shared_ptr<Gate> chunkGate;
};

// The local development service: the routes the client calls, on 127.0.0.1, with
// in-memory state, a request log and per-route scripting for tests.
class DevService {
public:
    DevService();
    ~DevService();
    DevService(const DevService&) = delete;
    DevService& operator=(const DevService&) = delete;

    // Listens on 127.0.0.1 (port 0: any free port) on a background thread; returns the port,
    // or -1 when the port cannot be had (another process already listens there).
    int start(int port = 0);
    void stop();
    int port() const { return m_port; }
    std::string baseUrl() const; // "http://127.0.0.1:<port>"

    // Scripts the route METHOD + path (path without query, e.g. "/v1/me").
    void script(const std::string& method, const std::string& path, ScriptedResponse response);
    // Answers 401 once on that route, then normally.
    void unauthorizedOnce(const std::string& method, const std::string& path);
    // Drops every script; answers held at a gate go on as if it were open.
    void clearScripts();

    std::vector<LoggedRequest> requests() const;
    std::vector<LoggedRequest> requests(const std::string& method, const std::string& path) const;
    void clearLog();

    // Runs fn with the state locked.
    template <typename F> auto withState(F&& fn) {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        return fn(m_state);
    }

    // Issues a fresh access token / refresh token pair that the routes accept.
    std::pair<std::string, std::string> issueTokens();
    // Whether the request carries "Authorization: Bearer <valid access token>".
    bool isAuthorized(const httplib::Request& request);
    // Sends 401 with a JSON error body when the request is not authorized; returns false then.
    bool requireAuthorization(const httplib::Request& request, httplib::Response& response);

    // What a state file keeps besides the port.
    enum class KeptState {
        // The refresh tokens still valid, so a restarted service honours an earlier sign-in.
        SignIns,
        // Those and the demo's data (identity, conversations, workspaces, agent settings), so
        // what the user changed in the demo is still there after a restart.
        SignInsAndData,
        // As SignInsAndData, but the data saved by an earlier run is discarded: a fresh demo.
        SignInsAndFreshData,
    };
    // Keeps the state in the file at `path`, written after every exchange at the token endpoints
    // and, when data is kept, after every request that may change it. Reads what the file holds
    // now; a missing or unreadable file is an empty one. Saved data is restored only when it was
    // saved for the same `dataOwner` (the demo's user); returns whether it was.
    bool keepStateIn(const std::string& path, KeptState kept = KeptState::SignIns,
                     const std::string& dataOwner = {});
    // The port the state file recorded, 0 when none.
    int savedPort() const { return m_savedPort; }

    // Restores the demo state: a user in two workspaces with a handful of conversations.
    void resetState();
    // Restores the demo's data but keeps the sign-ins: a signed-in client stays signed in.
    void resetData();

    httplib::Server& server() { return *m_server; }

    // Holds the calling worker thread at the gate until the test lets it pass (true) or the
    // service stops (false: the answer should give up).
    bool hold(const std::shared_ptr<Gate>& gate);

private:
    void installCore();
    // unreadBodyPorts: the connection's ports when the request's body was left unread.
    void sendScripted(const ScriptedResponse& script, httplib::Response& response,
                      std::optional<std::pair<int, int>> unreadBodyPorts = std::nullopt);
    // Sleeps for `duration`; false when the service stopped meanwhile.
    bool sleepUnlessStopping(std::chrono::milliseconds duration);

    void saveState();

    std::unique_ptr<httplib::Server> m_server;
    std::string m_stateFile;
    bool m_keepData = false;
    std::string m_dataOwner;
    int m_savedPort = 0;
    std::thread m_thread;
    // Set once the listening thread has left its loop.
    std::atomic<bool> m_listenEnded{false};
    int m_port = 0;

    mutable std::mutex m_logMutex;
    std::vector<LoggedRequest> m_log;

    std::mutex m_scriptMutex;
    std::map<std::string, ScriptedResponse> m_scripts; // key "METHOD path"

    std::mutex m_stateMutex;
    DevState m_state;

    // Gates a worker has waited at, so that stopping or clearing the scripts reaches them.
    std::mutex m_holdMutex;
    std::condition_variable m_stopping;
    bool m_stopped = false;
    std::vector<std::weak_ptr<Gate>> m_heldGates;
};

// Route groups, each in its own file.
void registerRestRoutes(DevService& service);
void registerAuthRoutes(DevService& service);
void registerChatRoutes(DevService& service);
void registerProfileRoutes(DevService& service);
void registerMediaRoutes(DevService& service);
void registerWorkspaceRoutes(DevService& service);
void registerAgentRoutes(DevService& service);
void registerAdminRoutes(DevService& service);
void loadDemoState(DevState& state);
// The two demo workspaces with members, invitations and audit logs; files the conversations
// held so far under the first and adds a few to the second.
void loadDemoWorkspaces(DevState& state);
// More conversations dated relative to now, so the demo's history shows every date group.
void addDemoHistory(DevState& state, const QDateTime& now);
// The demo's data as the state file keeps it (identity, conversations, route areas), and back.
QJsonObject savedData(const DevState& state);
void restoreData(DevState& state, const QJsonObject& data);

} // namespace quelm::dev
