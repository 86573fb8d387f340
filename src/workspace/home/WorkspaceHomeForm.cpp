/*
 * The workspace home screen's form: overview rows and link rows, all built once here. setDetail
 * fills the labels and shows or hides the email row and the role-gated links. Each link row emits
 * linkChosen with its Link value, and whoever listens does the navigating.
 */
#include "workspace/home/WorkspaceHomeForm.h"

#include "stores/workspace/WorkspaceDetail.h"
#include "ui/FormSection.h"
#include "ui/LinkRow.h"
#include "ui/PlainText.h"
#include "workspace/WorkspaceRoles.h"

#include <QLabel>

namespace quelm {

WorkspaceHomeForm::WorkspaceHomeForm(QWidget* parent)
    : GroupedForm(parent) {
    FormSection* overview = addSection(tr("Overview"));
    overview->setObjectName(QStringLiteral("overviewSection"));
    m_name = overview->addLabeledRow(tr("Name"), QString());
    m_slug = overview->addLabeledRow(tr("Slug"), QString());
    m_members = overview->addLabeledRow(tr("Members"), QString());
    m_role = overview->addLabeledRow(tr("Your role"), QString());
    m_email = overview->addLabeledRow(tr("Quelm email"), QString());
    // The label's parent widget is kept so setDetail can hide the whole row when there is no
    // email.
    m_emailRow = m_email->parentWidget();

    FormSection* links = addSection();
    links->setObjectName(QStringLiteral("linksSection"));
    // The Link value is captured by copy, so each row emits its own link.
    const auto addLink = [this, links](Link link, const QString& title, const QString& symbol,
                                       const QString& objectName) {
        auto* row = new LinkRow(symbol, title);
        row->setObjectName(objectName);
        connect(row, &QAbstractButton::clicked, this, [this, link] { emit linkChosen(link); });
        links->addRow(row);
        return row;
    };
    // The members link always shows, so no pointer to it is kept.
    addLink(Link::Members, tr("Members & invites"), QStringLiteral("person.2"), QStringLiteral("membersLink"));
    m_audit = addLink(Link::Audit, tr("Audit log"), QStringLiteral("list.bullet.rectangle"),
                      QStringLiteral("auditLink"));
    m_manage = addLink(Link::Manage, tr("Manage workspace"), QStringLiteral("gearshape"),
                       QStringLiteral("manageLink"));
}

void WorkspaceHomeForm::setDetail(const WorkspaceDetail& detail) {
    m_name->setText(PlainText::name(detail.workspace.name));
    m_slug->setText(PlainText::name(detail.workspace.slug));
    m_members->setText(QString::number(detail.memberCount));
    m_role->setText(PlainText::name(WorkspaceRoles::capitalized(detail.membership.role)));
    // No email sets empty text; the row is hidden just below.
    m_email->setText(PlainText::name(detail.workspace.quelmEmail.value_or(QString())));
    m_emailRow->setVisible(detail.workspace.quelmEmail.has_value());
    // The service decides what each role may do; these are the ways the screen offers.
    const QString& role = detail.membership.role;
    // The comparisons are exact and case-sensitive. Example: "admin" shows the audit link and
    // hides manage; "member" hides both.
    m_audit->setVisible(role == QLatin1String("owner") || role == QLatin1String("admin"));
    m_manage->setVisible(role == QLatin1String("owner"));
}

} // namespace quelm
