#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace quelm {

enum class JsonKeyStrategy { UseDefaultKeys, ConvertFromSnakeCase };

// Typed, strict access to one JSON object's fields by record field name. Under
// ConvertFromSnakeCase, wire keys are converted before they are matched, so both
// "user_id" and "userId" fill the field userId. Unknown keys are ignored.
// Required accessors throw DecodingError on a missing key, a null or a wrong type;
// optional accessors give nullopt for a missing key or null and throw on a wrong type.
class JSONReader {
public:
    JSONReader(const QJsonObject& object, JsonKeyStrategy strategy, QString codingPath = {});

    JsonKeyStrategy strategy() const { return m_strategy; }
    QString codingPath() const { return m_path; }

    // The raw value; Undefined when the key is missing.
    QJsonValue value(const QString& field) const;
    bool has(const QString& field) const; // present and not null

    QString string(const QString& field) const;
    std::optional<QString> optionalString(const QString& field) const;
    bool boolean(const QString& field) const;
    std::optional<bool> optionalBoolean(const QString& field) const;
    qint64 integer(const QString& field) const;
    std::optional<qint64> optionalInteger(const QString& field) const;
    double number(const QString& field) const;
    std::optional<double> optionalNumber(const QString& field) const;
    QJsonArray array(const QString& field) const;
    JSONReader object(const QString& field) const;
    std::optional<JSONReader> optionalObject(const QString& field) const;
    QList<QString> stringList(const QString& field) const;
    std::optional<QList<QString>> optionalStringList(const QString& field) const;

    template <typename T> T record(const QString& field) const { return T::decode(object(field)); }

    template <typename T> std::optional<T> optionalRecord(const QString& field) const {
        if (!has(field)) {
            return std::nullopt;
        }
        return T::decode(object(field));
    }

    template <typename T> QList<T> list(const QString& field) const {
        const QJsonArray items = array(field);
        QList<T> result;
        result.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            result.append(T::decode(elementReader(field, items, i)));
        }
        return result;
    }

    template <typename T> std::optional<QList<T>> optionalList(const QString& field) const {
        if (!has(field)) {
            return std::nullopt;
        }
        return list<T>(field);
    }

    [[noreturn]] void fail(const QString& field, const QString& problem) const;

private:
    JSONReader elementReader(const QString& field, const QJsonArray& items, qsizetype index) const;
    QJsonValue required(const QString& field) const;

    QJsonObject m_object;
    JsonKeyStrategy m_strategy;
    QString m_path;
    QHash<QString, QJsonValue> m_converted; // only for ConvertFromSnakeCase
};

} // namespace quelm
