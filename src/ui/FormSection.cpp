#include "ui/FormSection.h"

#include "ui/Style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quelm {

namespace {

// The card behind a section's rows: a softly filled rounded rectangle.
class SectionCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Style::primary(0.08), 1));
        p.setBrush(palette().color(QPalette::Base));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

FormSection::FormSection(const QString& header, const QString& footer, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_header = plainLabel(header, this);
    m_header->setObjectName(QStringLiteral("formSectionHeader"));
    m_header->setFont(Style::font(11, QFont::DemiBold));
    Style::setTextColor(m_header, Style::secondary());
    m_header->setContentsMargins(10, 0, 10, 0);
    m_header->setVisible(!header.isEmpty());
    layout->addWidget(m_header);

    m_card = new SectionCard(this);
    m_cardLayout = new QVBoxLayout(m_card);
    m_cardLayout->setContentsMargins(12, 4, 12, 4);
    m_cardLayout->setSpacing(0);
    layout->addWidget(m_card);

    if (!footer.isEmpty()) {
        auto* label = plainLabel(footer, this);
        label->setObjectName(QStringLiteral("formSectionFooter"));
        label->setFont(Style::font(11));
        label->setWordWrap(true);
        label->setContentsMargins(10, 0, 10, 0);
        Style::setTextColor(label, Style::secondary());
        layout->addWidget(label);
    }
    m_card->hide();
}

void FormSection::addRow(QWidget* row) {
    if (m_rows > 0) {
        auto* line = new QFrame(m_card);
        line->setFrameShape(QFrame::HLine);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("color: rgba(128,128,128,60);"));
        m_cardLayout->addWidget(line);
    }
    row->setParent(m_card);
    row->setMinimumHeight(qMax(row->minimumHeight(), 30));
    m_cardLayout->addWidget(row);
    m_card->show();
    ++m_rows;
}

QLabel* FormSection::addLabeledRow(const QString& title, const QString& value) {
    auto* label = plainLabel(value, nullptr);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Style::setTextColor(label, Style::secondary());
    addLabeledRow(title, label);
    return label;
}

void FormSection::addLabeledRow(const QString& title, QWidget* value) {
    auto* row = new QWidget;
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 6, 0, 6);
    auto* titleLabel = plainLabel(title, row);
    titleLabel->setObjectName(QStringLiteral("rowTitle"));
    box->addWidget(titleLabel);
    box->addStretch(1);
    value->setParent(row);
    box->addWidget(value, 0, Qt::AlignVCenter);
    addRow(row);
}

} // namespace quelm
