#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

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
    QString codingPath() const;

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
    QList<QString> stringList(const QString& field) const;
    std::optional<QList<QString>> optionalStringList(const QString& field) const;

    template <typename T> T record(const QString& field) const { return T::decode(object(field)); }

    template <typename T> std::optional<T> optionalRecord(const QString& field) const {
        if (!has(field)) {
            return std::nullopt;
        }
        return T::decode(object(field));
    }

    // A long list is decoded in chunks side by side on the thread pool; it fails with the error
    // of its first element that fails, as when decoded in turn.
    template <typename T> QList<T> list(const QString& field) const {
        const QJsonArray items = array(field);
        QList<T> result;
        result.reserve(items.size());
        if (items.size() < kChunkedListSize) {
            for (qsizetype i = 0; i < items.size(); ++i) {
                result.append(T::decode(elementReader(field, items, i)));
            }
            return result;
        }
        std::vector<QList<T>> parts(chunkCount(items.size()));
        decodeInChunks(items.size(), qsizetype(parts.size()),
                       [&](qsizetype chunk, qsizetype begin, qsizetype end) {
                           QList<T>& part = parts[chunk];
                           part.reserve(end - begin);
                           for (qsizetype i = begin; i < end; ++i) {
                               part.append(T::decode(elementReader(field, items, i)));
                           }
                       });
        for (QList<T>& part : parts) {
            result.append(std::move(part));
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
    static constexpr qsizetype kChunkedListSize = 2048;
    static qsizetype chunkCount(qsizetype size);
    // Calls decodeChunk(chunk, begin, end) for each of `count` consecutive ranges of [0, size),
    // on pool threads and this one, and rethrows the exception of the first range that threw.
    static void decodeInChunks(qsizetype size, qsizetype count,
                               const std::function<void(qsizetype, qsizetype, qsizetype)>& decodeChunk);

    JSONReader elementReader(const QString& field, const QJsonArray& items, qsizetype index) const;
    QJsonValue required(const QString& field) const;

    QJsonObject m_object;
    JsonKeyStrategy m_strategy;
    // The path is put together only when asked for (a failure, a nested object): most elements
    // of a long list never need theirs. For a list element, m_path leads to the list.
    QString m_path;
    QString m_listField;
    qsizetype m_index = -1;
    // Under ConvertFromSnakeCase, the converted key of each member in the object's order; a
    // record reads a handful of fields, so a scan beats building a hash per record.
    QVarLengthArray<std::pair<QString, QJsonValue>, 8> m_converted;
};

} // namespace quelm
