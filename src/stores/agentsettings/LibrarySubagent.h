/*
 * Declares the subagent record that decode fills. Its optional members keep absent keys apart from
 * empty values, and the defaulted equality compares every field, lists included.
 */
#pragma once

#include "service/json/JSONReader.h"

#include <QList>
#include <QString>

#include <optional>

namespace quelm {

// A subagent installed in the agent's library; identified by id.
struct LibrarySubagent {
    QString id;
    QString name;
    QString description;
    bool enabled = false;
    std::optional<QString> source;
    std::optional<QString> model;
    std::optional<qint64> maxTurns;
    std::optional<QList<QString>> mcpServerNames;
    std::optional<QList<QString>> tools;
    std::optional<QString> updatedAt;

    static LibrarySubagent decode(const JSONReader& json);
    bool operator==(const LibrarySubagent&) const = default;
};

} // namespace quelm
