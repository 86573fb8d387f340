#pragma once

#include <QString>

namespace quelm {

// Figures as the console shows them, the same under every locale: integers as plain digits
// without grouping, money as "$" and two decimals with a point.
QString formatCount(qint64 value);
// "+" before every value, zero included.
QString formatGrowth(qint64 value);
QString formatUsd(double amount);
// A workspace role as shown, as the workspace screens show it (capitalizedWords).
QString capitalizedRole(const QString& role);

} // namespace quelm
