#include "ui/GroupedForm.h"

#include "ui/FormSection.h"

#include <QVBoxLayout>

namespace quelm {

GroupedForm::GroupedForm(QWidget* parent)
    : QScrollArea(parent) {
    setObjectName(QStringLiteral("groupedForm"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_layout = new QVBoxLayout(m_content);
    setColumnLayout(QMargins(20, 12, 20, 20), 18);
    m_layout->addStretch(1);
    setWidget(m_content);
}

void GroupedForm::setColumnLayout(const QMargins& margins, int spacing) {
    m_layout->setContentsMargins(margins);
    m_layout->setSpacing(spacing);
}

FormSection* GroupedForm::addSection(const QString& header, const QString& footer) {
    auto* section = new FormSection(header, footer, m_content);
    addWidget(section);
    return section;
}

void GroupedForm::addWidget(QWidget* widget) {
    m_layout->insertWidget(m_layout->count() - 1, widget);
}

} // namespace quelm
