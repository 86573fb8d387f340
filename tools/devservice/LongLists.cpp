/*
 * Builds oversized copies of the service's list answers: an answer is parsed, each list named by a
 * path is rewritten by a list change, and the result is serialized again. grown repeats a list's
 * elements and numbers the copies, longTexts stretches the shown texts, and changedAt walks a path
 * down to its list. answerLong and answerWithLongTexts fetch the route's current answer over HTTP
 * from the running service with a freshly issued token, then script that route with the rewritten
 * body.
 */
#include "devservice/LongLists.h"

#include "devservice/DevService.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace quelm::dev::longlists {

namespace {

// Fields that name or identify an element, which every copy gets its own of.
bool isIdentifying(const QString& key) {
    // Besides these exact keys, any key ending in _id, _slug or _name counts, so fields such as
    // workspace_id or person_id get numbered too.
    static const QStringList exact{QStringLiteral("id"), QStringLiteral("slug"), QStringLiteral("name"),
                                   QStringLiteral("title"), QStringLiteral("email")};
    return exact.contains(key) || key.endsWith(QLatin1String("_id")) ||
           key.endsWith(QLatin1String("_slug")) || key.endsWith(QLatin1String("_name"));
}

// Copy 0 stays as it was; later copies change only identifying string fields. With n = 2: email
// a@b becomes n2.a@b, name Acme becomes Acme 2, id w1 becomes w1-2. Non-string ids, such as
// numbers, stay the same in every copy.
QJsonObject numbered(QJsonObject element, int n) {
    if (n == 0) {
        return element;
    }
    for (auto it = element.begin(); it != element.end(); ++it) {
        if (!it.value().isString() || !isIdentifying(it.key())) {
            continue;
        }
        const QString text = it.value().toString();
        if (it.key() == QLatin1String("email")) {
            it.value() = QStringLiteral("n%1.").arg(n) + text;
        } else if (it.key() == QLatin1String("name") || it.key() == QLatin1String("title") ||
                   it.key().endsWith(QLatin1String("_name"))) {
            it.value() = text + QStringLiteral(" %1").arg(n);
        } else {
            it.value() = text + QStringLiteral("-%1").arg(n);
        }
    }
    return element;
}

// Cycles through the list, taking element i % size as copy number i / size: a list of 3 grown to 7
// gives copies 0,0,0,1,1,1,2, the last being element 0. A count below the list's size cuts it
// short, and an empty list stays empty whatever the count.
QJsonArray grown(const QJsonArray& list, int count) {
    if (list.isEmpty()) {
        return list;
    }
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        out.append(numbered(list.at(i % list.size()).toObject(), i / int(list.size())));
    }
    return out;
}

// Fields whose text a screen shows in a row.
bool isShownText(const QString& key) {
    static const QStringList shown{QStringLiteral("name"),         QStringLiteral("title"),
                                   QStringLiteral("display_name"), QStringLiteral("action"),
                                   QStringLiteral("tagline"),      QStringLiteral("what_it_does"),
                                   QStringLiteral("description"),  QStringLiteral("actor_email")};
    return shown.contains(key);
}

QJsonArray longTexts(const QJsonArray& list, int count, qsizetype length) {
    QJsonArray out;
    for (int i = 0; i < count && i < list.size(); ++i) {
        QJsonObject element = list.at(i).toObject();
        for (auto it = element.begin(); it != element.end(); ++it) {
            if (it.value().isString() && isShownText(it.key())) {
                QString text = it.value().toString() + QLatin1Char(' ');
                // Repeats the text plus a space enough times to pass length, then cuts: Acme with
                // length 12 gives Acme Acme Ac. The added space keeps the divisor at least 1, even
                // for an empty text.
                it.value() = text.repeated(length / text.size() + 1).left(length);
            }
        }
        out.append(element);
    }
    return out;
}

using ListChange = std::function<QJsonArray(const QJsonArray&)>;

QJsonValue changedAt(const QJsonValue& value, const QStringList& path, int depth, const ListChange& change) {
    // At the end of the path the value is handed to the change as an array; a key missing from the
    // answer arrives here as an empty list, which the changes leave empty, and is written back as
    // [].
    if (depth == path.size()) {
        return change(value.toArray());
    }
    const QString& step = path.at(depth);
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        const int i = step.toInt();
        // Positions outside the array leave it unchanged rather than growing it.
        if (i >= 0 && i < array.size()) {
            array[i] = changedAt(array.at(i), path, depth + 1, change);
        }
        return array;
    }
    QJsonObject object = value.toObject();
    object.insert(step, changedAt(object.value(step), path, depth + 1, change));
    return object;
}

QByteArray changed(const QByteArray& answer, const std::vector<QStringList>& lists,
                   const ListChange& change) {
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    // The top level may be the list itself, as for conversations, whose path is empty.
    QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    for (const QStringList& path : lists) {
        value = changedAt(value, path, 0, change);
    }
    const QJsonDocument out =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return out.toJson(QJsonDocument::Compact);
}

QByteArray currentAnswer(DevService& service, const ListRoute& route) {
    // Asks the running service itself on loopback, so the base answer is what the route gives at
    // this moment; a failed request yields an empty body.
    httplib::Client client("127.0.0.1", service.port());
    const httplib::Headers headers{{"Authorization", "Bearer " + service.issueTokens().first}};
    const auto result = client.Get(route.path, headers);
    return result ? QByteArray::fromStdString(result->body) : QByteArray();
}

} // namespace

const std::vector<ListRoute>& routes() {
    static const std::vector<ListRoute> all{
        {"conversations", "/v1/conversations", {QStringList()}},
        {"memberships", "/v1/me/profile", {QStringList{QStringLiteral("memberships")}}},
        {"audit log", "/v1/workspaces/acme/audit", {QStringList{QStringLiteral("entries")}}},
        {"admin overview",
         "/v1/admin/overview",
         {QStringList{QStringLiteral("recent_users")}, QStringList{QStringLiteral("recent_workspaces")}}},
        {"marketplace", "/v1/marketplace/catalog", {QStringList{QStringLiteral("entries")}}},
        {"tools",
         "/v1/quelm/tools",
         {QStringList{QStringLiteral("groups"), QStringLiteral("0"), QStringLiteral("tools")}}},
    };
    return all;
}

QByteArray lengthened(const QByteArray& answer, const std::vector<QStringList>& lists, int count) {
    return changed(answer, lists, [count](const QJsonArray& list) { return grown(list, count); });
}

QByteArray withLongTexts(const QByteArray& answer, const std::vector<QStringList>& lists, int count,
                         qsizetype length) {
    return changed(answer, lists, [count, length](const QJsonArray& list) {
        return longTexts(grown(list, count), count, length);
    });
}

void answerLong(DevService& service, const ListRoute& route, int count) {
    ScriptedResponse response;
    response.body = lengthened(currentAnswer(service, route), route.lists, count).toStdString();
    service.script("GET", route.path, response);
}

void answerWithLongTexts(DevService& service, const ListRoute& route, int count, qsizetype length) {
    ScriptedResponse response;
    response.body = withLongTexts(currentAnswer(service, route), route.lists, count, length).toStdString();
    service.script("GET", route.path, response);
}

} // namespace quelm::dev::longlists
