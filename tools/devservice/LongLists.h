#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace quelm::dev {

class DevService;

// Answers of tens of thousands of elements where the service would send a few, as from a
// service that ignores the limit it was asked for: for load tests and benchmarks.
namespace longlists {

// A route whose answer holds a list, and where in the answer the list is: object keys and
// array positions from the top ("entries"; "groups", "0", "tools"). An empty path is the answer itself.
struct ListRoute {
    const char* name; // what the list is, for a test row or a benchmark's name
    std::string path; // the route, as the service scripts it
    std::vector<QStringList> lists;
};

// The lists of the screens that show a list the service sends whole: conversations,
// profile memberships, the audit log of the demo's first workspace, the administration
// overview's recent users and workspaces, the marketplace catalogue and the tools.
const std::vector<ListRoute>& routes();

// The answer with each named list grown to `count` elements: the list's own elements over
// and over, each copy's ids, slugs, names, titles and addresses made its own by a number.
QByteArray lengthened(const QByteArray& answer, const std::vector<QStringList>& lists, int count);

// Scripts the route to answer what it answers now, lengthened to `count` elements.
void answerLong(DevService& service, const ListRoute& route, int count);

// The answer with each named list made `count` elements long, each element's shown texts (names,
// titles, actions, taglines, descriptions) `length` characters long.
QByteArray withLongTexts(const QByteArray& answer, const std::vector<QStringList>& lists, int count,
                         qsizetype length);

// Scripts the route to answer what it answers now, with `count` elements of `length`-long texts.
void answerWithLongTexts(DevService& service, const ListRoute& route, int count, qsizetype length);

} // namespace longlists

} // namespace quelm::dev
