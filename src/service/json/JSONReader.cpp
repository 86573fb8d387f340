#include "service/json/JSONReader.h"

#include "core/errors/DecodingError.h"
#include "service/json/JSONDecoder.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <exception>

namespace quelm {

namespace {

// Its own pool, not the global one: Qt's raster painting hands large fills to the global pool
// and waits for them, so a long list decoding there would hold up the GUI thread's painting.
QThreadPool& listDecodePool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(QThread::idealThreadCount());
        return p;
    }();
    return *pool;
}

} // namespace

JSONReader::JSONReader(const QJsonObject& object, JsonKeyStrategy strategy, QString codingPath)
    : m_object(object)
    , m_strategy(strategy)
    , m_path(std::move(codingPath)) {
    if (m_strategy == JsonKeyStrategy::ConvertFromSnakeCase) {
        m_converted.reserve(object.size());
        for (auto it = object.begin(); it != object.end(); ++it) {
            m_converted.append({JSONDecoder::convertFromSnakeCase(it.key()), it.value()});
        }
    }
}

QString JSONReader::codingPath() const {
    if (m_index < 0) {
        return m_path;
    }
    const QString name = QStringLiteral("%1[%2]").arg(m_listField).arg(m_index);
    return m_path.isEmpty() ? name : m_path + QLatin1Char('.') + name;
}

QJsonValue JSONReader::value(const QString& field) const {
    if (m_strategy == JsonKeyStrategy::ConvertFromSnakeCase) {
        // Two keys may convert to one field name ("user_id" and "userId"): the later one counts.
        for (auto it = m_converted.crbegin(); it != m_converted.crend(); ++it) {
            if (it->first == field) {
                return it->second;
            }
        }
        return QJsonValue(QJsonValue::Undefined);
    }
    return m_object.value(field);
}

bool JSONReader::has(const QString& field) const {
    const QJsonValue v = value(field);
    return !v.isUndefined() && !v.isNull();
}

void JSONReader::fail(const QString& field, const QString& problem) const {
    const QString path = codingPath();
    const QString where = path.isEmpty() ? field : path + QLatin1Char('.') + field;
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
    const QString base = codingPath();
    const QString path = base.isEmpty() ? field : base + QLatin1Char('.') + field;
    return JSONReader(v.toObject(), m_strategy, path);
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
    const QJsonValue element = items.at(index);
    if (!element.isObject()) {
        fail(QStringLiteral("%1[%2]").arg(field).arg(index), QStringLiteral("expected an object"));
    }
    JSONReader reader(element.toObject(), m_strategy, codingPath());
    reader.m_listField = field;
    reader.m_index = index;
    return reader;
}

qsizetype JSONReader::chunkCount(qsizetype size) {
    // A few chunks per thread even out threads that start late or run slower.
    const qsizetype threads = qMax(1, listDecodePool().maxThreadCount());
    return qBound(qsizetype(1), size / 256, threads * 4);
}

void JSONReader::decodeInChunks(qsizetype size, qsizetype count,
                                const std::function<void(qsizetype, qsizetype, qsizetype)>& decodeChunk) {
    struct Chunk {
        qsizetype index;
        qsizetype begin;
        qsizetype end;
        std::exception_ptr error;
    };
    std::vector<Chunk> chunks;
    chunks.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        chunks.push_back({i, size * i / count, size * (i + 1) / count, nullptr});
    }
    // Once a chunk has failed, the chunks after it need not run: their outcome no longer counts.
    std::atomic<qsizetype> firstFailed(count);
    // blockingMap has this thread take part, so it finishes even when the pool has no thread to
    // spare (as when this runs on one of the pool's threads).
    QtConcurrent::blockingMap(&listDecodePool(), chunks, [&](Chunk& chunk) {
        if (chunk.index > firstFailed.load(std::memory_order_relaxed)) {
            return;
        }
        try {
            decodeChunk(chunk.index, chunk.begin, chunk.end);
        } catch (...) {
            // Caught here: out of blockingMap it would come back as QUnhandledException.
            chunk.error = std::current_exception();
            qsizetype failed = firstFailed.load();
            while (chunk.index < failed && !firstFailed.compare_exchange_weak(failed, chunk.index)) {
            }
        }
    });
    for (const Chunk& chunk : chunks) {
        if (chunk.error) {
            std::rethrow_exception(chunk.error);
        }
    }
}

} // namespace quelm
