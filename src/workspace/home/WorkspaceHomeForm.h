#pragma once

#include "ui/GroupedForm.h"

class QLabel;

namespace quelm {

class LinkRow;
struct WorkspaceDetail;

// The home screen's form: the workspace's overview and the links to its members, audit log and
// settings. Built once; each new detail changes its values and which links show in place, so
// the control that has the keyboard keeps it.
class WorkspaceHomeForm : public GroupedForm {
    Q_OBJECT
public:
    enum class Link { Members, Audit, Manage };

    explicit WorkspaceHomeForm(QWidget* parent = nullptr);

    void setDetail(const WorkspaceDetail& detail);

signals:
    void linkChosen(quelm::WorkspaceHomeForm::Link link);

private:
    QLabel* m_name;
    QLabel* m_slug;
    QLabel* m_members;
    QLabel* m_role;
    QLabel* m_email;
    QWidget* m_emailRow;
    LinkRow* m_audit;
    LinkRow* m_manage;
};

} // namespace quelm
