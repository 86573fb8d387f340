#pragma once

#include "ui/ListRowDelegate.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace quelm {

// One row of a form shown in a RowListView.
struct FormRow {
    ListRowDelegate::Kind kind = ListRowDelegate::Value;
    QString title;
    QString value;
    bool secondaryValue = false; // the value in the caption style, faded
    QString symbol;              // Link rows
    QString key;                 // what a chosen row stands for

    static FormRow headerRow(QString title) {
        return FormRow{ListRowDelegate::Header, std::move(title), {}, false, {}, {}};
    }
    static FormRow valueRow(QString title, QString value, bool secondary = false) {
        return FormRow{ListRowDelegate::Value, std::move(title), std::move(value), secondary, {}, {}};
    }
    static FormRow linkRow(QString title, QString symbol, QString key) {
        return FormRow{ListRowDelegate::Link, std::move(title), {}, false, std::move(symbol), std::move(key)};
    }
};

// A short form (sections of labelled rows and links) as a list model; the screen rebuilds its
// rows from the state it shows.
class FormListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<FormRow> rows);
    const QList<FormRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<FormRow> m_rows;
};

} // namespace quelm
