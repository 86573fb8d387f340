#pragma once

#include "core/errors/DecodingError.h"
#include "service/json/JSONReader.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

namespace quelm {

// Strict JSON → record decoding. A record type T provides `static T decode(const JSONReader&)`.
// A missing required key, a null required value or a value of the wrong JSON type fails
// the whole answer with DecodingError; no partial record is produced.
class JSONDecoder {
public:
    using KeyStrategy = JsonKeyStrategy;

    explicit JSONDecoder(KeyStrategy strategy = KeyStrategy::UseDefaultKeys);

    KeyStrategy keyStrategy() const { return m_strategy; }

    template <typename T> T decode(const QByteArray& data) const {
        return T::decode(JSONReader(parseObject(data), m_strategy));
    }

    template <typename T> QList<T> decodeList(const QByteArray& data) const {
        const QJsonArray array = parseArray(data);
        QList<T> result;
        result.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QJsonValue element = array.at(i);
            if (!element.isObject()) {
                throw DecodingError(QStringLiteral("[%1]: expected an object").arg(i));
            }
            result.append(
                T::decode(JSONReader(element.toObject(), m_strategy, QStringLiteral("[%1]").arg(i))));
        }
        return result;
    }

    static QJsonObject parseObject(const QByteArray& data);
    static QJsonArray parseArray(const QByteArray& data);

    // JSON key → field name: snake_case words joined in camelCase; a key without an
    // inner "_" stays as it is; leading and trailing "_" are kept.
    static QString convertFromSnakeCase(const QString& key);

private:
    KeyStrategy m_strategy;
};

// The one decoder of REST answers and of the token endpoint's answer (snake_case keys).
const JSONDecoder& sharedJSONDecoder();

} // namespace quelm
