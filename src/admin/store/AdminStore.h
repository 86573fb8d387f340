/*
 * Holds the administration console's five values, each a std::optional so that holding nothing
 * differs from holding an empty list. Each value is read through a Qt property whose change signal
 * the store emits after altering it. reset empties all five in turn, signalling each one, and then
 * clears errors through the ActionStore base.
 */
#pragma once

#include "admin/store/AdminOverview.h"
#include "admin/store/AdminUser.h"
#include "admin/store/AdminWorkspace.h"
#include "admin/store/AdminWorkspaceDetail.h"
#include "admin/store/CatalogEntry.h"
#include "service/Store.h"

#include <QList>

#include <optional>

namespace quelm {

// What the administration console shows.
class AdminStore : public ActionStore {
    Q_OBJECT
    Q_PROPERTY(std::optional<AdminOverview> overview READ overview NOTIFY overviewChanged)
    Q_PROPERTY(std::optional<QList<AdminUser>> users READ users NOTIFY usersChanged)
    Q_PROPERTY(std::optional<QList<AdminWorkspace>> workspaces READ workspaces NOTIFY workspacesChanged)
    Q_PROPERTY(std::optional<AdminWorkspaceDetail> workspaceDetail READ workspaceDetail NOTIFY
                   workspaceDetailChanged)
    Q_PROPERTY(std::optional<QList<CatalogEntry>> catalog READ catalog NOTIFY catalogChanged)
public:
    explicit AdminStore(APIClient* api, QObject* parent = nullptr);

    // Each getter returns its value by copy, so a caller keeps a snapshot that later changes to
    // the store do not alter.
    std::optional<AdminOverview> overview() const { return m_overview; }
    std::optional<QList<AdminUser>> users() const { return m_users; }
    std::optional<QList<AdminWorkspace>> workspaces() const { return m_workspaces; }
    std::optional<AdminWorkspaceDetail> workspaceDetail() const { return m_workspaceDetail; }
    std::optional<QList<CatalogEntry>> catalog() const { return m_catalog; }

    // Empties every value and text; isLoading keeps its value.
    void reset();

signals:
    void overviewChanged();
    void usersChanged();
    void workspacesChanged();
    void workspaceDetailChanged();
    void catalogChanged();

private:
    // Empty until filled; reset returns each of these to empty and emits the matching signal.
    std::optional<AdminOverview> m_overview;
    std::optional<QList<AdminUser>> m_users;
    std::optional<QList<AdminWorkspace>> m_workspaces;
    std::optional<AdminWorkspaceDetail> m_workspaceDetail;
    std::optional<QList<CatalogEntry>> m_catalog;
};

} // namespace quelm
