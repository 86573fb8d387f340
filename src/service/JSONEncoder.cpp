/*
 * Encodes a JSON object as compact bytes, first rewriting every key from camelCase to snake_case
 * when the strategy asks for it. The rewrite reaches keys at any depth: encode hands the object to
 * convertObject, which renames each key through convertToSnakeCase and passes each value to
 * convertKeys, and the two recurse into nested objects and arrays. sharedJSONEncoder hands out one
 * converting instance.
 */
#include "service/JSONEncoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace quelm {

JSONEncoder::JSONEncoder(KeyStrategy strategy)
    : m_strategy(strategy)
{
}

QString JSONEncoder::convertToSnakeCase(const QString& field)
{
    if (field.isEmpty()) {
        return field;
    }
    const qsizetype end = field.size();
    auto findFrom = [&](qsizetype from, bool upper) -> qsizetype {
        for (qsizetype i = from; i < end; ++i) {
            if (upper ? field.at(i).isUpper() : field.at(i).isLower()) {
                return i;
            }
        }
        return -1;
    };
    QStringList words;
    qsizetype wordStart = 0;
    // The search starts at 1 so a leading capital gives no empty first word. A run of capitals
    // followed by lowercase splits before its last capital: "fileURLPath" gives "file", "URL" and
    // "Path", so "file_url_path", and "userID" gives "user_id".
    qsizetype searchStart = 1;
    while (true) {
        const qsizetype upper = findFrom(searchStart, true);
        if (upper < 0) {
            break;
        }
        words.append(field.mid(wordStart, upper - wordStart));
        const qsizetype lower = findFrom(upper, false);
        // Capitals running to the end of the name stay together as the last word.
        if (lower < 0) {
            wordStart = upper;
            break;
        }
        if (lower == upper + 1) {
            wordStart = upper;
        } else {
            const qsizetype beforeLower = lower - 1;
            words.append(field.mid(upper, beforeLower - upper));
            wordStart = beforeLower;
        }
        searchStart = lower + 1;
    }
    words.append(field.mid(wordStart));
    for (auto& w : words) {
        w = w.toLower();
    }
    return words.join(QLatin1Char('_'));
}

namespace {
QJsonValue convertKeys(const QJsonValue& value);

QJsonObject convertObject(const QJsonObject& object)
{
    QJsonObject out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        out.insert(JSONEncoder::convertToSnakeCase(it.key()), convertKeys(it.value()));
    }
    return out;
}

QJsonValue convertKeys(const QJsonValue& value)
{
    if (value.isObject()) {
        return convertObject(value.toObject());
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const auto& element : value.toArray()) {
            out.append(convertKeys(element));
        }
        return out;
    }
    // Strings, numbers, booleans and nulls pass through unchanged.
    return value;
}
} // namespace

QByteArray JSONEncoder::encode(const QJsonObject& fields) const
{
    const QJsonObject object = m_strategy == KeyStrategy::ConvertToSnakeCase ? convertObject(fields) : fields;
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

const JSONEncoder& sharedJSONEncoder()
{
    static const JSONEncoder encoder(JSONEncoder::KeyStrategy::ConvertToSnakeCase);
    return encoder;
}

} // namespace quelm
