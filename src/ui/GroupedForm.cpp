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
    // Not a stop of its own on the way through the form with Tab: it draws no focus, so the
    // keyboard would seem lost on it. Its controls scroll into view as they take the keyboard,
    // and the page keys they leave alone scroll the form.
    setFocusPolicy(Qt::NoFocus);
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
