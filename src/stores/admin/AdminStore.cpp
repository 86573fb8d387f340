/*
 * Loads what the administration console shows through APIClient and keeps it in fields that each
 * signal their change. The overview and the catalogue go through runLoad of the ActionStore base;
 * users and workspaces go through loadLongList, which decodes on a worker thread and places an
 * answer only when no later load of that list has been placed. The workspace detail is loaded
 * outside runLoad, guarded by its own request counter and the base's ticket. Catalogue deletions
 * run through runAction and keep their id busy until done, while reset and releaseLongLists
 * renumber so answers still on their way are dropped.
 */
#include "stores/admin/AdminStore.h"

#include "service/APIClient.h"
#include "service/json/DecodeInBackground.h"

#include <QPointer>

namespace quelm {

AdminStore::AdminStore(APIClient* api, QObject* parent)
    : ActionStore(parent)
    , m_api(api) {}

QCoro::Task<void> AdminStore::loadOverview(CancelToken cancel) {
    return runLoad(
        [this, cancel] { return api()->get<AdminOverview>(QStringLiteral("/v1/admin/overview"), cancel); },
        [this](AdminOverview value) {
            m_overview = std::move(value);
            emit overviewChanged();
        });
}

// A GET without a body whose raw bytes are handed to decodeInBackground, so decoding stays off the
// calling thread.
template <typename T> QCoro::Task<T> AdminStore::fetchInBackground(QString path, CancelToken cancel) {
    QCoro::Task<QByteArray> sending =
        api()->send(QStringLiteral("GET"), std::move(path), std::nullopt, cancel);
    QCoro::Task<T> decoding = decodeInBackground<T>(co_await sending);
    T value = co_await decoding;
    // The screen may have left while the answer was decoded.
    cancel.throwIfCancelled();
    co_return value;
}

template <typename Response, typename Item>
QCoro::Task<void> AdminStore::loadLongList(LongList<Item>& list, QString path, QList<Item> Response::*items,
                                           void (AdminStore::*changed)(), CancelToken cancel) {
    // Numbered before the load starts, so the order of numbers follows the order of requests, not
    // of answers.
    const quint64 request = ++list.asked;
    return runLoad(
        [this, path = std::move(path), cancel] { return fetchInBackground<Response>(path, cancel); },
        [this, &list, items, changed, request](Response value) {
            placeLongList(list, request, std::move(value.*items), changed);
        });
}

template <typename Item>
void AdminStore::placeLongList(LongList<Item>& list, quint64 request, QList<Item> items,
                               void (AdminStore::*changed)()) {
    // For example loads 1 and 2 start and 2 is placed first, setting placed to 2; when 1 arrives
    // later, 1 < 2 and it is dropped.
    if (request < list.placed) {
        return;
    }
    list.placed = request;
    list.items = std::move(items);
    emit(this->*changed)();
}

QCoro::Task<void> AdminStore::loadUsers(CancelToken cancel) {
    return loadLongList(m_users, QStringLiteral("/v1/admin/users"), &AdminUsersResponse::users,
                        &AdminStore::usersChanged, std::move(cancel));
}

QCoro::Task<void> AdminStore::loadWorkspaces(CancelToken cancel) {
    return loadLongList(m_workspaces, QStringLiteral("/v1/admin/workspaces"),
                        &AdminWorkspacesResponse::workspaces, &AdminStore::workspacesChanged,
                        std::move(cancel));
}

QCoro::Task<void> AdminStore::loadCatalog(CancelToken cancel) {
    return runLoad(
        [this, cancel] {
            return api()->get<AdminCatalogResponse>(QStringLiteral("/v1/admin/catalog"), cancel);
        },
        [this](AdminCatalogResponse value) {
            m_catalog = std::move(value.entries);
            emit catalogChanged();
        });
}

QCoro::Task<AdminWorkspaceDetail> AdminStore::fetchWorkspaceDetail(const QString& slug, CancelToken cancel) {
    // A plain function, not a coroutine: a slug that names no path segment throws here, inside
    // the caller's try, like any failure of the request.
    return api()->get<AdminWorkspaceDetail>(
        QStringLiteral("/v1/admin/workspaces/") + APIClient::encodePathSegment(slug), std::move(cancel));
}

// Guarded three ways after the await: self for a store destroyed meanwhile, the request number for
// a newer slug, and the ticket for a reset. A cancellation is never shown as an error.
QCoro::Task<void> AdminStore::loadWorkspaceDetail(QString slug, CancelToken cancel) {
    const quint64 request = ++m_detailRequest;
    const Ticket t = ticket();
    m_detailSlug = slug;
    setWorkspaceDetail(std::nullopt);
    setLoadError(std::nullopt);
    QPointer<AdminStore> self(this);
    try {
        QCoro::Task<AdminWorkspaceDetail> fetch = fetchWorkspaceDetail(slug, cancel);
        AdminWorkspaceDetail detail = co_await fetch;
        if (self && request == m_detailRequest && isCurrent(t)) {
            setWorkspaceDetail(std::move(detail));
        }
    } catch (const std::exception& e) {
        // A failure of a detail no longer asked for must not cover the one on screen.
        if (self && request == m_detailRequest && isCurrent(t) && !isCancellation(e)) {
            setLoadError(describeError(e));
        }
    }
}

QCoro::Task<QByteArray> AdminStore::sendCatalogDeletion(const QString& id) {
    return api()->send(QStringLiteral("DELETE"),
                       QStringLiteral("/v1/admin/catalog/") + APIClient::encodePathSegment(id));
}

namespace {

QCoro::Task<void> nothingToDo() {
    co_return;
}

} // namespace

// Busy is set before returning, so a second call for the same id is refused even before the first
// deletion has started running.
QCoro::Task<void> AdminStore::deleteCatalogEntry(QString id) {
    // Refused before any coroutine starts: a second press on a busy entry sends nothing.
    if (m_busy.contains(id)) {
        return nothingToDo();
    }
    setBusy(id, true);
    return runCatalogDeletion(std::move(id));
}

// Busy is cleared whatever the outcome of runAction, as long as the store still exists; failures
// are left in actionError.
QCoro::Task<void> AdminStore::runCatalogDeletion(QString id) {
    QPointer<AdminStore> self(this);
    QCoro::Task<bool> action =
        runAction([this, id] { return sendCatalogDeletion(id); },
                  [this] { return api()->get<AdminCatalogResponse>(QStringLiteral("/v1/admin/catalog")); },
                  [this](AdminCatalogResponse value) {
                      m_catalog = std::move(value.entries);
                      emit catalogChanged();
                  });
    co_await action;
    if (self) {
        setBusy(id, false);
    }
}

// Bumping the detail request drops any detail answer still on its way, as startNewGeneration does
// for loads tied to the ticket.
void AdminStore::reset() {
    startNewGeneration();
    ++m_detailRequest;
    m_overview.reset();
    emit overviewChanged();
    m_users.items.reset();
    emit usersChanged();
    m_workspaces.items.reset();
    emit workspacesChanged();
    m_detailSlug.reset();
    setWorkspaceDetail(std::nullopt);
    m_catalog.reset();
    emit catalogChanged();
    clearErrors();
}

// For example asked 3 and placed 2 with load 3 pending become asked 4 and placed 4, so answer 3
// arrives below placed and is dropped.
bool AdminStore::releaseLongLists() {
    const bool held = m_users.items || m_workspaces.items;
    // Numbering past every load asked for so far drops their answers when they come.
    m_users.placed = ++m_users.asked;
    m_workspaces.placed = ++m_workspaces.asked;
    if (m_users.items) {
        m_users.items.reset();
        emit usersChanged();
    }
    if (m_workspaces.items) {
        m_workspaces.items.reset();
        emit workspacesChanged();
    }
    return held;
}

void AdminStore::setWorkspaceDetail(std::optional<AdminWorkspaceDetail> value) {
    m_workspaceDetail = std::move(value);
    emit workspaceDetailChanged();
}

// A no-op when the id is already in the wanted state, so busyChanged fires only on a real change.
void AdminStore::setBusy(const QString& id, bool busy) {
    if (busy == m_busy.contains(id)) {
        return;
    }
    if (busy) {
        m_busy.insert(id);
    } else {
        m_busy.remove(id);
    }
    emit busyChanged();
}

} // namespace quelm
