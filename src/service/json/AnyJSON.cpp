/*
 * Holds one JSON value in a variant whose alternative order matches Kind, so kind() is simply the
 * variant index. decode turns a QJsonValue tree into this form recursively and foundationObject
 * turns it back. The typed getters give a neutral default (false, 0, empty) when the kind does not
 * match, rather than throwing. displayText pretty-prints containers through private writers that
 * escape strings and format numbers so the text reads back as the same value.
 */
#include "service/json/AnyJSON.h"

#include "core/errors/DecodingError.h"

#include <QJsonArray>
#include <QJsonObject>

#include <charconv>
#include <cmath>
#include <iterator>

namespace quelm {

// A default value is null; each from* factory starts from it and overwrites the variant.
AnyJSON::AnyJSON()
    : m_value(NullValue{}) {}

AnyJSON AnyJSON::fromBool(bool value) {
    AnyJSON j;
    j.m_value = value;
    return j;
}

AnyJSON AnyJSON::fromNumber(double value) {
    AnyJSON j;
    j.m_value = value;
    return j;
}

AnyJSON AnyJSON::fromString(const QString& value) {
    AnyJSON j;
    j.m_value = value;
    return j;
}

AnyJSON AnyJSON::fromArray(Array value) {
    AnyJSON j;
    j.m_value = std::move(value);
    return j;
}

AnyJSON AnyJSON::fromObject(Object value) {
    AnyJSON j;
    j.m_value = std::move(value);
    return j;
}

AnyJSON AnyJSON::decode(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
        return AnyJSON();
    case QJsonValue::Bool:
        return fromBool(value.toBool());
    case QJsonValue::Double:
        return fromNumber(value.toDouble());
    case QJsonValue::String:
        return fromString(value.toString());
    case QJsonValue::Array: {
        Array items;
        const QJsonArray array = value.toArray();
        items.reserve(array.size());
        for (const auto& element : array) {
            items.append(decode(element));
        }
        return fromArray(std::move(items));
    }
    case QJsonValue::Object: {
        Object members;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            members.insert(it.key(), decode(it.value()));
        }
        return fromObject(std::move(members));
    }
    case QJsonValue::Undefined:
        break;
    }
    // Only Undefined reaches here; Qt produces it for a missing key or an out-of-range lookup,
    // never for parsed JSON.
    throw DecodingError(QStringLiteral("unknown JSON"));
}

AnyJSON::Kind AnyJSON::kind() const {
    // Correct only while Kind's enumerators stay in the variant's alternative order: Bool, Number,
    // String, Array, Object, Null.
    return static_cast<Kind>(m_value.index());
}

bool AnyJSON::toBool() const {
    const bool* v = std::get_if<bool>(&m_value);
    return v ? *v : false;
}

double AnyJSON::toNumber() const {
    const double* v = std::get_if<double>(&m_value);
    return v ? *v : 0.0;
}

QString AnyJSON::toString() const {
    const QString* v = std::get_if<QString>(&m_value);
    return v ? *v : QString();
}

const AnyJSON::Array& AnyJSON::toArray() const {
    // A function-local empty container gives the getter something to reference when the variant
    // holds another kind.
    static const Array empty;
    const Array* v = std::get_if<Array>(&m_value);
    return v ? *v : empty;
}

const AnyJSON::Object& AnyJSON::toObject() const {
    static const Object empty;
    const Object* v = std::get_if<Object>(&m_value);
    return v ? *v : empty;
}

QJsonValue AnyJSON::foundationObject() const {
    switch (kind()) {
    case Kind::Bool:
        return toBool();
    case Kind::Number:
        return toNumber();
    case Kind::String:
        return toString();
    case Kind::Array: {
        QJsonArray array;
        for (const auto& element : toArray()) {
            array.append(element.foundationObject());
        }
        return array;
    }
    case Kind::Object: {
        QJsonObject object;
        const Object& members = toObject();
        for (auto it = members.begin(); it != members.end(); ++it) {
            object.insert(it.key(), it.value().foundationObject());
        }
        return object;
    }
    case Kind::Null:
        break;
    }
    return QJsonValue(QJsonValue::Null);
}

namespace {

void writeString(QString& out, const QString& s) {
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // A surrogate without its partner has no UTF-8 form: written as it is, it would turn into
        // a replacement character and the text would no longer read back as the same string.
        const bool paired = c.isHighSurrogate()
                                ? i + 1 < s.size() && s.at(i + 1).isLowSurrogate()
                                : !c.isLowSurrogate() || (i > 0 && s.at(i - 1).isHighSurrogate());
        if (c.isSurrogate() && !paired) {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            continue;
        }
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        default:
            if (c.unicode() < 0x20) {
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            } else {
                // Everything else, '/' and non-ASCII characters included, is copied unescaped.
                out += c;
            }
        }
    }
    out += QLatin1Char('"');
}

QString formatNumber(double d) {
    // JSON has no NaN or infinity, so they print as null.
    if (!std::isfinite(d)) {
        return QStringLiteral("null");
    }
    if (std::floor(d) == d) {
        // Whole numbers read as digits at any size, never in exponent form.
        if (std::fabs(d) < 9007199254740992.0) {
            return QString::number(static_cast<qint64>(d));
        }
        // The shortest digits that give the number back, then zeros up to the decimal point:
        // 1e20 shows as written, not as the exact binary value's expansion.
        char buffer[32];
        const auto result =
            std::to_chars(std::begin(buffer), std::end(buffer), d, std::chars_format::scientific);
        // to_chars writes no terminator, so the text ends at result.ptr. For 1e20 it is "1e+20".
        const QLatin1String text(buffer, result.ptr - buffer);
        const qsizetype e = text.indexOf(QLatin1Char('e'));
        QString digits;
        for (const QChar c : text.left(e)) {
            if (c.isDigit() || c == QLatin1Char('-')) {
                digits += c;
            }
        }
        // The exponent keeps its sign, as in "+20", which toInt reads as 20.
        const int exponent = text.mid(e + 1).toString().toInt();
        // The sign is not a digit: for -1.5e20 the text "-1.5e+20" gives digits "-15", two
        // significant digits, and 20 - 1 = 19 zeros after them.
        const int significant = int(digits.size()) - (d < 0 ? 1 : 0);
        return digits + QString(exponent - (significant - 1), QLatin1Char('0'));
    }
    // Fractions take the shortest digits that read back to the same double, e.g. 0.1 as "0.1".
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// Appends one value at nesting depth: members sit on their own lines two spaces deeper, and the
// closing bracket lines up with the depth's indent, so [1,[2]] becomes "[\n  1,\n  [\n    2\n
// ]\n]".
void writePretty(QString& out, const AnyJSON& value, int depth) {
    const QString indent(depth * 2, QLatin1Char(' '));
    const QString inner((depth + 1) * 2, QLatin1Char(' '));
    switch (value.kind()) {
    case AnyJSON::Kind::Null:
        out += QLatin1String("null");
        return;
    case AnyJSON::Kind::Bool:
        out += value.toBool() ? QLatin1String("true") : QLatin1String("false");
        return;
    case AnyJSON::Kind::Number:
        out += formatNumber(value.toNumber());
        return;
    case AnyJSON::Kind::String:
        writeString(out, value.toString());
        return;
    case AnyJSON::Kind::Array: {
        const auto& items = value.toArray();
        // An empty container stays on one line as [] instead of an opened and closed block.
        if (items.isEmpty()) {
            out += QLatin1String("[]");
            return;
        }
        out += QLatin1String("[\n");
        for (qsizetype i = 0; i < items.size(); ++i) {
            out += inner;
            writePretty(out, items.at(i), depth + 1);
            // A comma follows every member but the last, so the output stays valid JSON.
            out += i + 1 < items.size() ? QLatin1String(",\n") : QLatin1String("\n");
        }
        out += indent + QLatin1Char(']');
        return;
    }
    case AnyJSON::Kind::Object: {
        const auto& members = value.toObject(); // QMap iterates in sorted key order
        if (members.isEmpty()) {
            out += QLatin1String("{}");
            return;
        }
        out += QLatin1String("{\n");
        qsizetype i = 0;
        for (auto it = members.begin(); it != members.end(); ++it, ++i) {
            out += inner;
            writeString(out, it.key());
            out += QLatin1String(": ");
            writePretty(out, it.value(), depth + 1);
            out += i + 1 < members.size() ? QLatin1String(",\n") : QLatin1String("\n");
        }
        out += indent + QLatin1Char('}');
        return;
    }
    }
}

} // namespace

// A top-level string comes back raw, without the quotes and escapes that writeString adds inside
// containers.
QString AnyJSON::displayText() const {
    switch (kind()) {
    case Kind::String:
        return toString();
    case Kind::Array:
    case Kind::Object: {
        QString out;
        writePretty(out, *this, 0);
        return out;
    }
    default:
        return QString();
    }
}

bool AnyJSON::operator==(const AnyJSON& other) const {
    // Variant equality compares the kind first, then the value, so numbers compare as doubles (NaN
    // never equals itself) and objects compare as key-sorted maps.
    return m_value == other.m_value;
}

} // namespace quelm
