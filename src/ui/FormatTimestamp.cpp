#include "ui/FormatTimestamp.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace quelm {

namespace {

// Compiled once; QRegularExpression matching is safe from any thread.
const QRegularExpression& iso8601Formatter() {
    static const QRegularExpression re(QStringLiteral(
        R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(Z|([+-])([0-9]{2}):([0-9]{2}))\z)"));
    return re;
}

const QRegularExpression& iso8601FractionalFormatter() {
    static const QRegularExpression re(QStringLiteral(
        R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})\.([0-9]+)(Z|([+-])([0-9]{2}):([0-9]{2}))\z)"));
    return re;
}

std::optional<QDateTime> build(const QRegularExpressionMatch& m, bool fractional) {
    const auto num = [&](int i) { return m.captured(i).toInt(); };
    const QDate date(num(1), num(2), num(3));
    int ms = 0;
    int zone = 7;
    if (fractional) {
        // Milliseconds from the first three digits; finer digits do not change what is shown.
        ms = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
        zone = 8;
    }
    const QTime time(num(4), num(5), num(6), ms);
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    int offsetSeconds = 0;
    if (m.captured(zone) != QLatin1String("Z")) {
        const int hours = num(zone + 2);
        const int minutes = num(zone + 3);
        if (hours > 23 || minutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = (hours * 60 + minutes) * 60;
        if (m.captured(zone + 1) == QLatin1String("-")) {
            offsetSeconds = -offsetSeconds;
        }
    }
    return QDateTime(date, time, QTimeZone(offsetSeconds));
}

// The locale's medium date: its long date without the weekday and with the abbreviated
// month name (Qt knows only long, short and narrow formats). The weekday goes with the
// separators around it: blanks, direction marks and the commas of every script the
// locales use ("dddd، d MMMM yyyy", "dddd፣ d MMMM yyyy"), but never a dot, which belongs
// to the number before it in some locales ("yyyy. MMMM d., dddd").
QString mediumDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday = [] {
        const QString separator = QStringLiteral(
            "[\\s\\x{200E}\\x{200F}\\x{061C},\\x{055D}\\x{060C}\\x{07F8}\\x{1363}\\x{1802}\\x{1808}"
            "\\x{2E41}\\x{3001}\\x{A4FE}\\x{A60D}\\x{FF0C}\\x{FF64}]*");
        return QRegularExpression(separator + QStringLiteral("dddd") + separator,
                                  QRegularExpression::UseUnicodePropertiesOption);
    }();
    const QRegularExpressionMatch m = weekday.match(format);
    if (m.hasMatch()) {
        const bool atStart = m.capturedStart() == 0;
        const bool atEnd = m.capturedEnd() == format.size();
        format.replace(m.capturedStart(), m.capturedLength(),
                       atStart || atEnd ? QString() : QStringLiteral(" "));
    }
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

} // namespace

std::optional<QDateTime> parseISO8601Timestamp(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    if (const auto m = iso8601Formatter().match(*text); m.hasMatch()) {
        if (auto parsed = build(m, false)) {
            return parsed;
        }
    }
    if (const auto m = iso8601FractionalFormatter().match(*text); m.hasMatch()) {
        return build(m, true);
    }
    return std::nullopt;
}

QString formatTimestamp(const std::optional<QString>& text) {
    if (const auto instant = parseISO8601Timestamp(text)) {
        const QLocale locale;
        const QDateTime local = instant->toLocalTime();
        return locale.toString(local.date(), mediumDateFormat(locale)) + QLatin1Char(' ') +
               locale.toString(local.time(), QLocale::ShortFormat);
    }
    if (!text) {
        return QStringLiteral("\u2014");
    }
    return *text;
}

} // namespace quelm
