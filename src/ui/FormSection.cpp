#include "ui/FormSection.h"

#include "ui/PlainText.h"
#include "ui/Style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quelm {

namespace {

// The card behind the rows: a slightly raised rounded rectangle.
class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Base);
        p.setPen(QPen(Style::primary(0.08), 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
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
    m_rows->setSpacing(0);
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
    QFrame* line = nullptr;
    if (m_rows->count() > 0) {
        line = new QFrame(m_card);
        line->setFrameShape(QFrame::HLine);
        line->setFixedHeight(1);
        line->setStyleSheet(QString());
        QPalette pal = line->palette();
        pal.setColor(QPalette::WindowText, Style::primary(0.08));
        line->setPalette(pal);
        m_rows->addWidget(line);
    }
    row->setParent(m_card);
    row->setContentsMargins(0, 8, 0, 8);
    m_rows->addWidget(row);
    m_rowList.append(Row{line, row});
    ++m_rowCount;
    updateLines();
}

void FormSection::setRowVisible(QWidget* row, bool visible) {
    row->setVisible(visible);
    updateLines();
}

void FormSection::updateLines() {
    // A line only between two rows that show. A row not hidden on purpose counts as shown:
    // until the section itself shows, every row is hidden.
    bool above = false;
    for (const Row& row : m_rowList) {
        const bool shown = !(row.widget->isHidden() && row.widget->testAttribute(Qt::WA_WState_ExplicitShowHide));
        if (row.line) {
            row.line->setVisible(above && shown);
        }
        above = above || shown;
    }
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
