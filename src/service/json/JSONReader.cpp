#include "service/json/JSONReader.h"

#include "service/errors/DecodingError.h"
#include "service/json/JSONDecoder.h"

namespace quelm {

JSONReader::JSONReader(const QJsonObject& object, JsonKeyStrategy strategy, QString codingPath)
    : m_object(object)
    , m_strategy(strategy)
    , m_path(std::move(codingPath)) {
    if (m_strategy == JsonKeyStrategy::ConvertFromSnakeCase) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            m_converted.insert(JSONDecoder::convertFromSnakeCase(it.key()), it.value());
        }
    }
}

QJsonValue JSONReader::value(const QString& field) const {
    if (m_strategy == JsonKeyStrategy::ConvertFromSnakeCase) {
        return m_converted.value(field, QJsonValue(QJsonValue::Undefined));
    }
    return m_object.value(field);
}

bool JSONReader::has(const QString& field) const {
    const QJsonValue v = value(field);
    return !v.isUndefined() && !v.isNull();
}

void JSONReader::fail(const QString& field, const QString& problem) const {
    const QString where = m_path.isEmpty() ? field : m_path + QLatin1Char('.') + field;
    throw DecodingError(where + QStringLiteral(": ") + problem);
}

QJsonValue JSONReader::required(const QString& field) const {
    const QJsonValue v = value(field);
    if (v.isUndefined()) {
        fail(field, QStringLiteral("missing key"));
    }
    if (v.isNull()) {
        fail(field, QStringLiteral("null value for a required key"));
    }
    return v;
}

QString JSONReader::string(const QString& field) const {
    const QJsonValue v = required(field);
    if (!v.isString()) {
        fail(field, QStringLiteral("expected a string"));
    }
    return v.toString();
}

std::optional<QString> JSONReader::optionalString(const QString& field) const {
    if (!has(field)) {
        return std::nullopt;
    }
    return string(field);
}

bool JSONReader::boolean(const QString& field) const {
    const QJsonValue v = required(field);
    if (!v.isBool()) {
        fail(field, QStringLiteral("expected a boolean"));
    }
    return v.toBool();
}

std::optional<bool> JSONReader::optionalBoolean(const QString& field) const {
    if (!has(field)) {
        return std::nullopt;
    }
    return boolean(field);
}

qint64 JSONReader::integer(const QString& field) const {
    const QJsonValue v = required(field);
    if (!v.isDouble()) {
        fail(field, QStringLiteral("expected an integer"));
    }
    // toInteger falls back to its argument for a fraction or a value outside qint64;
    // two different fallbacks tell that apart from a real value, the extremes included.
    const qint64 value = v.toInteger(0);
    if (value != v.toInteger(1)) {
        fail(field, QStringLiteral("expected an integer"));
    }
    return value;
}

std::optional<qint64> JSONReader::optionalInteger(const QString& field) const {
    if (!has(field)) {
        return std::nullopt;
    }
    return integer(field);
}

double JSONReader::number(const QString& field) const {
    const QJsonValue v = required(field);
    if (!v.isDouble()) {
        fail(field, QStringLiteral("expected a number"));
    }
    return v.toDouble();
}

std::optional<double> JSONReader::optionalNumber(const QString& field) const {
    if (!has(field)) {
        return std::nullopt;
    }
    return number(field);
}

QJsonArray JSONReader::array(const QString& field) const {
    const QJsonValue v = required(field);
    if (!v.isArray()) {
        fail(field, QStringLiteral("expected an array"));
    }
    return v.toArray();
}

JSONReader JSONReader::object(const QString& field) const {
    const QJsonValue v = required(field);
    if (!v.isObject()) {
        fail(field, QStringLiteral("expected an object"));
    }
    const QString path = m_path.isEmpty() ? field : m_path + QLatin1Char('.') + field;
    return JSONReader(v.toObject(), m_strategy, path);
}

std::optional<JSONReader> JSONReader::optionalObject(const QString& field) const {
    if (!has(field)) {
        return std::nullopt;
    }
    return object(field);
}

QList<QString> JSONReader::stringList(const QString& field) const {
    const QJsonArray items = array(field);
    QList<QString> result;
    result.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items.at(i).isString()) {
            fail(QStringLiteral("%1[%2]").arg(field).arg(i), QStringLiteral("expected a string"));
        }
        result.append(items.at(i).toString());
    }
    return result;
}

std::optional<QList<QString>> JSONReader::optionalStringList(const QString& field) const {
    if (!has(field)) {
        return std::nullopt;
    }
    return stringList(field);
}

JSONReader JSONReader::elementReader(const QString& field, const QJsonArray& items, qsizetype index) const {
    const QString name = QStringLiteral("%1[%2]").arg(field).arg(index);
    const QJsonValue element = items.at(index);
    if (!element.isObject()) {
        fail(name, QStringLiteral("expected an object"));
    }
    const QString path = m_path.isEmpty() ? name : m_path + QLatin1Char('.') + name;
    return JSONReader(element.toObject(), m_strategy, path);
}

} // namespace quelm
