#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace quelm {

// One section of a grouped form: an optional header above a rounded card whose rows are
// separated by thin lines, and an optional footer under it. A row may be hidden, moved or
// deleted at any time; the lines run between the rows shown.
class FormSection : public QWidget {
    Q_OBJECT
public:
    explicit FormSection(const QString& header = QString(), QWidget* parent = nullptr);
    FormSection(const QString& header, const QString& footer, QWidget* parent = nullptr);

    // Adds a row to the card; the section takes ownership.
    void addRow(QWidget* row);
    // Puts a row at `index` among the card's rows: a new one (the section takes ownership) or
    // one already there, which moves.
    void insertRow(int index, QWidget* row);
    // A row with a title on the leading side and a value on the trailing side.
    QWidget* addLabeledRow(const QString& title, QWidget* value);
    QLabel* addLabeledRow(const QString& title, const QString& value);
    // Shows or hides a row added before; the lines between the rows follow (as they do when
    // the row is shown or hidden directly).
    void setRowVisible(QWidget* row, bool visible);
    void setFooter(const QString& text);

    QString header() const;
    QString footer() const;
    // The rows shown.
    int rowCount() const;

private:
    QLabel* m_header;
    QLabel* m_footer;
    QWidget* m_card;
    QVBoxLayout* m_rows;
};

} // namespace quelm
