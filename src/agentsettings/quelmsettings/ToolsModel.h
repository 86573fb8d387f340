#pragma once

#include <QAbstractListModel>
#include <QString>

#include <optional>

namespace quelm {

class QuelmSettingsStore;

// The tool catalogue as one list: each group's header row followed by its tools' rows.
class ToolsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IsHeaderRole = Qt::UserRole + 1, DescriptionRole, AvailableRole };

    explicit ToolsModel(QuelmSettingsStore* store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // A group's header: its label, and its availability after a middle dot when it has one.
    static QString headerText(const QString& label, const std::optional<QString>& availabilityLabel);

private:
    struct Row {
        int group;
        int tool; // -1 for the group's header
    };
    void rebuild();

    QuelmSettingsStore* m_store;
    QList<Row> m_rows;
};

} // namespace quelm
