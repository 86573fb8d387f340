#pragma once

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <variant>

namespace quelm {

// A free JSON value inside stored parts and stream frames (tool inputs and outputs).
class AnyJSON {
public:
    enum class Kind { Bool, Number, String, Array, Object, Null };
    struct NullValue {
        bool operator==(const NullValue&) const = default;
    };
    using Array = QList<AnyJSON>;
    using Object = QMap<QString, AnyJSON>;

    AnyJSON(); // null
    static AnyJSON fromBool(bool value);
    static AnyJSON fromNumber(double value);
    static AnyJSON fromString(const QString& value);
    static AnyJSON fromArray(Array value);
    static AnyJSON fromObject(Object value);

    // Any JSON value decodes (null, boolean, number, string, array, object, in that order).
    // An undefined QJsonValue is not JSON and throws DecodingError("unknown JSON").
    static AnyJSON decode(const QJsonValue& value);

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool toBool() const;
    double toNumber() const;
    QString toString() const;
    const Array& toArray() const;
    const Object& toObject() const;

    // The plain JSON value.
    QJsonValue foundationObject() const;

    // The text shown for a tool's input or output: a string as it is; an array or object
    // pretty-printed (2-space indent, sorted keys, "/" not escaped); anything else empty.
    QString displayText() const;

    bool operator==(const AnyJSON& other) const;

private:
    std::variant<bool, double, QString, Array, Object, NullValue> m_value;
};

} // namespace quelm
