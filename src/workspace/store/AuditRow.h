#pragma once

namespace quelm {

// One entry of a workspace's audit log.
struct AuditRow {};

} // namespace quelm
