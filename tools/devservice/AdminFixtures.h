#pragma once

#include "devservice/DevState.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quelm::dev {

// The administration console's data: every user and workspace of the service, generated from
// their index so that each run and each test sees the same lists, and a small bundle
// catalogue that deletions change. Kept in DevState::extras["admin"]; the defaults appear on
// first use.
//
//   "administrators": user ids the console answers (the demo user by default)
//   "userCount", "workspaceCount": the sizes of the generated lists (20000 and 2000)
//   "catalog": the bundle catalogue, in the order it is listed
namespace admin {

constexpr int kDefaultUserCount = 20000;
constexpr int kDefaultWorkspaceCount = 2000;

// The area of the state the routes read, with its defaults filled in.
QJsonObject& area(DevState& state);

bool isAdministrator(DevState& state);
void setUserCount(DevState& state, int count);
void setWorkspaceCount(DevState& state, int count);
void setCatalog(DevState& state, const QJsonArray& entries);

// Signs the service's one user in as the demo's plain user: a member of one workspace whom
// the console refuses.
void usePlainUser(DevState& state);

// The wire answers (snake_case keys, as the service sends them).
QJsonObject overview(DevState& state);
QByteArray usersBody(DevState& state);
QByteArray workspacesBody(DevState& state);
// Nullopt when no workspace has the slug.
std::optional<QJsonObject> workspaceDetail(DevState& state, const QString& slug);
QJsonObject catalog(DevState& state);
// False when no entry has the id.
bool deleteCatalogEntry(DevState& state, const QString& id);

} // namespace admin

} // namespace quelm::dev
