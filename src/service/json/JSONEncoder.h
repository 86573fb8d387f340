#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace quelm {

// Record → JSON body. Records write their fields under their field names
// (`QJsonObject encode() const`); the encoder converts the keys.
class JSONEncoder {
public:
    enum class KeyStrategy { UseDefaultKeys, ConvertToSnakeCase };

    explicit JSONEncoder(KeyStrategy strategy = KeyStrategy::UseDefaultKeys);

    // Compact JSON of the object, keys converted (nested objects too).
    QByteArray encode(const QJsonObject& fields) const;

    template <typename T> QByteArray encodeRecord(const T& record) const { return encode(record.encode()); }

    // Field name → snake_case: words split at lower→upper changes; a run of capitals
    // followed by a lower-case letter gives its last capital to the next word.
    static QString convertToSnakeCase(const QString& field);

private:
    KeyStrategy m_strategy;
};

// The one encoder of record request bodies (snake_case keys).
const JSONEncoder& sharedJSONEncoder();

} // namespace quelm
