#include "admin/AdminFormat.h"

#include "ui/CapitalizedWords.h"

#include <charconv>

namespace quelm {

QString formatCount(qint64 value) {
    // QString::number ignores the locale, unlike QLocale::toString.
    return QString::number(value);
}

QString formatGrowth(qint64 value) {
    return QLatin1Char('+') + QString::number(value);
}

QString formatUsd(double amount) {
    // Rounded as C's "%.2f" rounds (an exact tie goes to the even cent: 0.125 reads $0.12),
    // with a point whatever the locale; QString::number rounds ties away from zero.
    char digits[400];
    const auto result = std::to_chars(digits, digits + sizeof digits, amount, std::chars_format::fixed, 2);
    return QLatin1Char('$') + QLatin1String(digits, result.ptr);
}

QString capitalizedRole(const QString& role) {
    return capitalizedWords(role);
}

} // namespace quelm
