#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QListView;

namespace quelm {

class AppState;
class AsyncContentView;
class AuditLogModel;

// The workspace's most recent audit entries, read-only.
class WorkspaceAuditView : public QWidget {
    Q_OBJECT
public:
    WorkspaceAuditView(AppState& state, QString slug, QWidget* parent = nullptr);

    AuditLogModel* model() const { return m_model; }
    QListView* listView() const;

private:
    void updateState();

    AppState& m_state;
    QString m_slug;
    AsyncContentView* m_content;
    AuditLogModel* m_model;
    QPointer<QListView> m_list;
};

} // namespace quelm
