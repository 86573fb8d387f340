#include "service/json/JSONEncoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace quelm {

JSONEncoder::JSONEncoder(KeyStrategy strategy)
    : m_strategy(strategy) {}

QString JSONEncoder::convertToSnakeCase(const QString& field) {
    // Word boundaries: before an upper-case letter that follows a lower-case one, and
    // before the last capital of a run of capitals when a lower-case letter follows it
    // ("myURLValue" → my, URL, Value). Nothing else splits, so a leading capital run
    // stays one word.
    QStringList words;
    qsizetype wordStart = 0;
    const qsizetype end = field.size();
    for (qsizetype i = 1; i < end; ++i) {
        if (!field.at(i).isUpper()) {
            continue;
        }
        const QChar previous = field.at(i - 1);
        const bool afterLower = previous.isLower();
        const bool endsCapitalRun = previous.isUpper() && i + 1 < end && field.at(i + 1).isLower();
        if (afterLower || endsCapitalRun) {
            words.append(field.mid(wordStart, i - wordStart));
            wordStart = i;
        }
    }
    words.append(field.mid(wordStart));
    for (auto& w : words) {
        w = w.toLower();
    }
    return words.join(QLatin1Char('_'));
}

namespace {
QJsonValue convertKeys(const QJsonValue& value);

QJsonObject convertObject(const QJsonObject& object) {
    QJsonObject out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        out.insert(JSONEncoder::convertToSnakeCase(it.key()), convertKeys(it.value()));
    }
    return out;
}

QJsonValue convertKeys(const QJsonValue& value) {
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
    return value;
}
} // namespace

QByteArray JSONEncoder::encode(const QJsonObject& fields) const {
    const QJsonObject object = m_strategy == KeyStrategy::ConvertToSnakeCase ? convertObject(fields) : fields;
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

const JSONEncoder& sharedJSONEncoder() {
    static const JSONEncoder encoder(JSONEncoder::KeyStrategy::ConvertToSnakeCase);
    return encoder;
}

} // namespace quelm
