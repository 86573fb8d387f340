#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QListView;

namespace quelm {

class AsyncContentView;
class AuditLogModel;
class WorkspaceStore;

// The workspace's most recent audit entries, read-only.
class WorkspaceAuditView : public QWidget {
    Q_OBJECT
public:
    // The store outlives every screen: the windows go before the state that owns it.
    WorkspaceAuditView(WorkspaceStore* store, QString slug, QWidget* parent = nullptr);

    AuditLogModel* model() const { return m_model; }
    QListView* listView() const;

private:
    void updateState();

    WorkspaceStore* m_store;
    QString m_slug;
    AsyncContentView* m_content;
    AuditLogModel* m_model;
    QPointer<QListView> m_list;
};

} // namespace quelm
