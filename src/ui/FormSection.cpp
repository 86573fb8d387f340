#include "ui/FormSection.h"

#include "ui/PlainText.h"
#include "ui/Style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quelm {

namespace {

// A row its owner hid. A row just added to a shown card is hidden too until the layout shows it
// on the next turn; it counts as shown.
bool hiddenRow(const QWidget* row) {
    return !row || (row->isHidden() && row->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

// The card behind the rows: a slightly raised rounded rectangle, with a thin line in the
// one-pixel gap above each row shown but the first. Painted rather than made of line widgets,
// so a row hidden, moved or deleted leaves no line behind.
class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    bool event(QEvent* e) override {
        const bool handled = QWidget::event(e);
        if (e->type() == QEvent::LayoutRequest) {
            update(); // the rows shown, or their places, may have changed
        }
        return handled;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Base);
        p.setPen(QPen(Style::primary(0.08), 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.setRenderHint(QPainter::Antialiasing, false);
        bool first = true;
        for (int i = 0; i < layout()->count(); ++i) {
            QWidget* row = layout()->itemAt(i)->widget();
            if (hiddenRow(row)) {
                continue;
            }
            if (!first) {
                p.fillRect(QRect(row->x(), row->y() - 1, row->width(), 1), Style::primary(0.08));
            }
            first = false;
        }
    }
};

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

FormSection::FormSection(const QString& header, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_header = plainLabel(header, this);
    m_header->setObjectName(QStringLiteral("formSectionHeader"));
    m_header->setFont(Style::font(11, QFont::DemiBold));
    m_header->setContentsMargins(10, 0, 10, 0);
    Style::setTextColor(m_header, Style::secondary());
    m_header->setVisible(!header.isEmpty());
    column->addWidget(m_header);

    m_card = new Card(this);
    m_rows = new QVBoxLayout(m_card);
    m_rows->setContentsMargins(12, 4, 12, 4);
    m_rows->setSpacing(1); // room for the line between two rows
    column->addWidget(m_card);

    m_footer = plainLabel(QString(), this);
    m_footer->setObjectName(QStringLiteral("formSectionFooter"));
    m_footer->setFont(Style::font(11));
    m_footer->setWordWrap(true);
    m_footer->setContentsMargins(10, 0, 10, 0);
    Style::setTextColor(m_footer, Style::secondary());
    m_footer->hide();
    column->addWidget(m_footer);
}

FormSection::FormSection(const QString& header, const QString& footer, QWidget* parent)
    : FormSection(header, parent) {
    setFooter(footer);
}

void FormSection::addRow(QWidget* row) {
    insertRow(m_rows->count(), row);
}

void FormSection::insertRow(int index, QWidget* row) {
    if (m_rows->indexOf(row) >= 0) {
        m_rows->removeWidget(row);
    } else {
        row->setParent(m_card);
        row->setContentsMargins(0, 8, 0, 8);
    }
    m_rows->insertWidget(qBound(0, index, m_rows->count()), row);
}

void FormSection::setRowVisible(QWidget* row, bool visible) {
    row->setVisible(visible);
}

int FormSection::rowCount() const {
    int shown = 0;
    for (int i = 0; i < m_rows->count(); ++i) {
        shown += hiddenRow(m_rows->itemAt(i)->widget()) ? 0 : 1;
    }
    return shown;
}

QWidget* FormSection::addLabeledRow(const QString& title, QWidget* value) {
    auto* row = new QWidget(m_card);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* label = plainLabel(title, row);
    label->setObjectName(QStringLiteral("formRowTitle"));
    label->setFont(Style::font(13));
    line->addWidget(label);
    line->addStretch(1);
    line->addWidget(value, 0, Qt::AlignVCenter);
    addRow(row);
    return row;
}

QLabel* FormSection::addLabeledRow(const QString& title, const QString& value) {
    // A value is the service's name or address: one line, and a long one cut before layout.
    auto* label = plainLabel(PlainText::name(value), nullptr);
    label->setObjectName(QStringLiteral("formRowValue"));
    label->setFont(Style::font(13));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Style::setTextColor(label, Style::secondary());
    addLabeledRow(title, label);
    return label;
}

void FormSection::setFooter(const QString& text) {
    m_footer->setText(text);
    m_footer->setVisible(!text.isEmpty());
}

QString FormSection::header() const {
    return m_header->text();
}

QString FormSection::footer() const {
    return m_footer->isVisibleTo(const_cast<FormSection*>(this)) ? m_footer->text() : QString();
}

} // namespace quelm
