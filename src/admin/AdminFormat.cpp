#include "admin/AdminFormat.h"

namespace quelm {

QString formatCount(qint64 value) {
    // QString::number ignores the locale, unlike QLocale::toString.
    return QString::number(value);
}

QString formatGrowth(qint64 value) {
    return QLatin1Char('+') + QString::number(value);
}

QString formatUsd(double amount) {
    return QLatin1Char('$') + QString::number(amount, 'f', 2);
}

QString capitalizedRole(const QString& role) {
    QString out;
    out.reserve(role.size());
    bool wordStart = true;
    for (const QChar c : role) {
        out.append(wordStart ? c.toUpper() : c.toLower());
        wordStart = c.isSpace();
    }
    return out;
}

} // namespace quelm
