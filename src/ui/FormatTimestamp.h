#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quelm {

// A service timestamp as a screen shows it: the locale's medium date and short time.
// Absent shows "—"; text that is not a strict internet date-time is shown unchanged.
QString formatTimestamp(const std::optional<QString>& text);

// Strict internet date-time ("2024-03-05T14:07:09Z", optional fraction, "Z" or "+hh:mm"),
// tried without a fraction first and with one second. Bare dates, zone-less times and a
// blank separator are refused, unlike Qt::ISODate.
std::optional<QDateTime> parseISO8601Timestamp(const std::optional<QString>& text);

} // namespace quelm
