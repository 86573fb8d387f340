#include "ui/GroupedForm.h"

#include "ui/FormSection.h"

#include <QApplication>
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

void GroupedForm::clear() {
    // A control that has the focus goes with its section. Left to Qt, the focus would pass from
    // one discarded control to the next, scrolling to each, and end up outside the screen; the
    // form holds it instead, and the place stays where it was.
    if (m_content->isAncestorOf(QApplication::focusWidget())) {
        setFocus(Qt::OtherFocusReason);
    }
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
