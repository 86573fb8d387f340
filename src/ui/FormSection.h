#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace quelm {

// One section of a grouped form: an optional header above a rounded card whose rows are
// separated by thin lines, and an optional footer under it.
class FormSection : public QWidget {
    Q_OBJECT
public:
    explicit FormSection(const QString& header = QString(), QWidget* parent = nullptr);
    FormSection(const QString& header, const QString& footer, QWidget* parent = nullptr);

    // Adds a row to the card; the section takes ownership.
    void addRow(QWidget* row);
    // A row with a title on the leading side and a value on the trailing side.
    QWidget* addLabeledRow(const QString& title, QWidget* value);
    QLabel* addLabeledRow(const QString& title, const QString& value);
    // Shows or hides a row added before; the lines between the rows follow.
    void setRowVisible(QWidget* row, bool visible);
    void setFooter(const QString& text);

    QString header() const;
    QString footer() const;
    int rowCount() const { return m_rowCount; }

private:
    struct Row {
        QWidget* line; // above the row; none above the first
        QWidget* widget;
    };
    void updateLines();

    QList<Row> m_rowList;
    QLabel* m_header;
    QLabel* m_footer;
    QWidget* m_card;
    QVBoxLayout* m_rows;
    int m_rowCount = 0;
};

} // namespace quelm
