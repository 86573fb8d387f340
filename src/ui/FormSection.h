#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace quelm {

// One group of a grouped form: an optional header above a rounded card of rows divided by
// hairlines, and an optional footer below it.
class FormSection : public QWidget {
    Q_OBJECT
public:
    explicit FormSection(const QString& header = QString(), const QString& footer = QString(),
                         QWidget* parent = nullptr);

    // Appends a row to the card; the section takes it over.
    void addRow(QWidget* row);
    // A row with the title on the leading side and the value on the trailing side; gives the
    // value label.
    QLabel* addLabeledRow(const QString& title, const QString& value);
    // The same with a widget of the caller's as the value.
    void addLabeledRow(const QString& title, QWidget* value);
    int rowCount() const { return m_rows; }

    QLabel* header() const { return m_header; }

private:
    QLabel* m_header;
    QWidget* m_card;
    QVBoxLayout* m_cardLayout;
    int m_rows = 0;
};

} // namespace quelm
