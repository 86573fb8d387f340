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
    m_layout->setContentsMargins(20, 12, 20, 20);
    m_layout->setSpacing(18);
    m_layout->addStretch(1);
    setWidget(m_content);
}

FormSection* GroupedForm::addSection(const QString& header, const QString& footer) {
    auto* section = new FormSection(header, footer, m_content);
    m_layout->insertWidget(m_layout->count() - 1, section);
    return section;
}

void GroupedForm::clear() {
    while (m_layout->count() > 1) {
        QLayoutItem* item = m_layout->takeAt(0);
        if (QWidget* w = item->widget()) {
            // Out of the tree at once (a finder must not meet it), freed on the next turn: the
            // rebuild may come from a slot running inside it.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

} // namespace quelm
