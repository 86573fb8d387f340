#pragma once

#include "service/records/AdminOverview.h"
#include "stores/admin/AdminUser.h"
#include "stores/admin/AdminWorkspace.h"
#include "stores/admin/AdminWorkspaceDetail.h"
#include "stores/admin/CatalogEntry.h"
#include "core/CancelToken.h"
#include "core/Store.h"

#include <QList>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quelm {

class APIClient;

// What the administration console shows. It decides nothing about who may use the console:
// a user the service refuses gets the refusal as loadError.
//
// The overview, user, workspace and catalogue loads share isLoading and loadError. The detail
// of one workspace is loaded apart: it touches neither, since its screen tells loading from
// failure by the detail and the error alone.
class AdminStore : public ActionStore {
    Q_OBJECT
    Q_PROPERTY(std::optional<AdminOverview> overview READ overview NOTIFY overviewChanged)
    Q_PROPERTY(std::optional<QList<AdminUser>> users READ users NOTIFY usersChanged)
    Q_PROPERTY(std::optional<QList<AdminWorkspace>> workspaces READ workspaces NOTIFY workspacesChanged)
    Q_PROPERTY(std::optional<AdminWorkspaceDetail> workspaceDetail READ workspaceDetail NOTIFY
                   workspaceDetailChanged)
    Q_PROPERTY(std::optional<QList<CatalogEntry>> catalog READ catalog NOTIFY catalogChanged)
    Q_PROPERTY(QSet<QString> busy READ busy NOTIFY busyChanged)
public:
    explicit AdminStore(APIClient* api, QObject* parent = nullptr);

    // The client every request of this store goes through.
    APIClient* api() const { return m_api; }

    const std::optional<AdminOverview>& overview() const { return m_overview; }
    const std::optional<QList<AdminUser>>& users() const { return m_users.items; }
    const std::optional<QList<AdminWorkspace>>& workspaces() const { return m_workspaces.items; }
    const std::optional<AdminWorkspaceDetail>& workspaceDetail() const { return m_workspaceDetail; }
    // The slug of the detail asked for last: the one workspaceDetail belongs to once it is there.
    const std::optional<QString>& workspaceDetailSlug() const { return m_detailSlug; }
    const std::optional<QList<CatalogEntry>>& catalog() const { return m_catalog; }
    // Catalogue ids with a deletion in flight.
    const QSet<QString>& busy() const { return m_busy; }

    // None of these throws; the outcome lands in the fields.
    QCoro::Task<void> loadOverview(CancelToken cancel = CancelToken());
    // The two long lists decode on a worker thread; an answer that comes back after the answer
    // to a later load of the same list is dropped.
    QCoro::Task<void> loadUsers(CancelToken cancel = CancelToken());
    QCoro::Task<void> loadWorkspaces(CancelToken cancel = CancelToken());
    QCoro::Task<void> loadCatalog(CancelToken cancel = CancelToken());
    // Empties the detail and loadError first, so neither another workspace's detail nor an old
    // failure shows while it runs; an answer for a slug asked for before the last one is
    // dropped.
    QCoro::Task<void> loadWorkspaceDetail(QString slug, CancelToken cancel = CancelToken());
    // Deletes the entry, then fetches the catalogue again; failures of either land in
    // actionError. An entry already being deleted is not sent again.
    QCoro::Task<void> deleteCatalogEntry(QString id);

    // Empties every value and text; isLoading keeps its value.
    void reset();
    // Drops the user and workspace lists, the two that grow with the service, for when the
    // console is left; an answer to a load from before is not stored. The overview and the
    // texts stay. True when a list was there to drop.
    bool releaseLongLists();

signals:
    void overviewChanged();
    void usersChanged();
    void workspacesChanged();
    void workspaceDetailChanged();
    void catalogChanged();
    void busyChanged();

private:
    APIClient* m_api;
    // A long list and its loads, numbered as they start: the number of the answer in place tells
    // an older answer, which may finish decoding later, from a newer one.
    template <typename Item> struct LongList {
        std::optional<QList<Item>> items;
        quint64 asked = 0;
        quint64 placed = 0;
    };

    // GET path, decoded on a worker thread.
    template <typename T> QCoro::Task<T> fetchInBackground(QString path, CancelToken cancel);
    // Loads the list at path, answered as Response whose member `items` holds it, decoded on a
    // worker thread; `changed` tells of a new list in place.
    template <typename Response, typename Item>
    QCoro::Task<void> loadLongList(LongList<Item>& list, QString path, QList<Item> Response::*items,
                                   void (AdminStore::*changed)(), CancelToken cancel);
    template <typename Item>
    void placeLongList(LongList<Item>& list, quint64 request, QList<Item> items,
                       void (AdminStore::*changed)());
    QCoro::Task<AdminWorkspaceDetail> fetchWorkspaceDetail(const QString& slug, CancelToken cancel);
    QCoro::Task<QByteArray> sendCatalogDeletion(const QString& id);
    QCoro::Task<void> runCatalogDeletion(QString id);
    void setWorkspaceDetail(std::optional<AdminWorkspaceDetail> value);
    void setBusy(const QString& id, bool busy);

    std::optional<AdminOverview> m_overview;
    LongList<AdminUser> m_users;
    LongList<AdminWorkspace> m_workspaces;
    std::optional<AdminWorkspaceDetail> m_workspaceDetail;
    std::optional<QString> m_detailSlug;
    quint64 m_detailRequest = 0; // bumped by every detail load and by reset
    std::optional<QList<CatalogEntry>> m_catalog;
    QSet<QString> m_busy;
};

} // namespace quelm
