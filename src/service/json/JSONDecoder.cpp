/*
 * Parses answer bytes into a top-level object or array, throwing DecodingError on malformed JSON
 * or the wrong top-level kind. It also maps snake_case keys to camelCase field names for readers
 * that use the converting strategy. sharedJSONDecoder holds the single converting instance that
 * REST and token decoding share.
 */
#include "service/json/JSONDecoder.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace quelm {

JSONDecoder::JSONDecoder(KeyStrategy strategy)
    : m_strategy(strategy) {}

namespace {
// Qt reports parse failures through the error struct instead of throwing, so that failure is
// turned into DecodingError carrying Qt's message.
QJsonDocument parseDocument(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        throw DecodingError(QStringLiteral("not valid JSON: %1").arg(error.errorString()));
    }
    return doc;
}
} // namespace

QJsonObject JSONDecoder::parseObject(const QByteArray& data) {
    const QJsonDocument doc = parseDocument(data);
    // Well-formed JSON whose top level is an array is still rejected here, as an object is in
    // parseArray.
    if (!doc.isObject()) {
        throw DecodingError(QStringLiteral("expected a JSON object"));
    }
    return doc.object();
}

QJsonArray JSONDecoder::parseArray(const QByteArray& data) {
    const QJsonDocument doc = parseDocument(data);
    if (!doc.isArray()) {
        throw DecodingError(QStringLiteral("expected a JSON array"));
    }
    return doc.array();
}

QString JSONDecoder::convertFromSnakeCase(const QString& key) {
    // Most keys have no underscore at all: they stay as they are, without building a copy.
    if (!key.contains(QLatin1Char('_'))) {
        return key;
    }
    qsizetype first = 0;
    while (first < key.size() && key.at(first) == QLatin1Char('_')) {
        ++first;
    }
    // A key made only of underscores, such as "__", has no word to convert and is returned
    // unchanged.
    if (first == key.size()) {
        return key;
    }
    qsizetype last = key.size() - 1;
    while (last > first && key.at(last) == QLatin1Char('_')) {
        --last;
    }
    // An ASCII key is converted in one pass, without the words as separate strings; a key with
    // other characters takes the general path below, whose case mapping is Unicode's.
    const bool ascii = std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        // When underscores sit only at the ends, as in "_id_", the key is already in field form.
        if (!QStringView(key).sliced(first, last - first + 1).contains(QLatin1Char('_'))) {
            return key;
        }
        QString out;
        out.reserve(key.size());
        out.append(QStringView(key).first(first));
        bool wordStart = false; // the first word is all lower case
        // Each word after an underscore starts upper case and the rest of it is lowered:
        // "__user_ID_" becomes "__userId_". A doubled inner underscore marks just one boundary, so
        // "a__b" gives "aB".
        for (qsizetype i = first; i <= last; ++i) {
            const char c = char(key.at(i).unicode());
            if (c == '_') {
                wordStart = true;
                continue;
            }
            const bool upper = c >= 'A' && c <= 'Z';
            const bool lower = c >= 'a' && c <= 'z';
            if (wordStart) {
                out.append(QLatin1Char(lower ? char(c - 'a' + 'A') : c));
                wordStart = false;
            } else {
                out.append(QLatin1Char(upper ? char(c - 'A' + 'a') : c));
            }
        }
        out.append(QStringView(key).sliced(last + 1));
        return out;
    }
    const QString core = key.mid(first, last - first + 1);
    // SkipEmptyParts drops the empty words between doubled underscores, matching the ASCII path's
    // single boundary.
    const QStringList words = core.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    QString joined;
    // With no inner underscore the core keeps its case, as the ASCII path's early return does.
    if (words.size() == 1) {
        joined = core;
    } else {
        joined = words.first().toLower();
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString& w = words.at(i);
            joined += w.left(1).toUpper() + w.mid(1).toLower();
        }
    }
    return key.left(first) + joined + key.mid(last + 1);
}

// Built on the first call; the language serializes that first initialization, so worker threads
// decoding in the background share one instance.
const JSONDecoder& sharedJSONDecoder() {
    static const JSONDecoder decoder(JSONDecoder::KeyStrategy::ConvertFromSnakeCase);
    return decoder;
}

} // namespace quelm
