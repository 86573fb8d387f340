/*
 * Shows a message's time as relative text and keeps it current. refresh recomputes the text
 * against now(), which reads one replaceable clock shared by the process, and sets the accessible
 * name to the absolute form. While shown, the label counts itself on the shared TimestampTicker
 * and refreshes on every tick. Hiding or destruction takes it off again, and m_ticking keeps the
 * ticker's count balanced.
 */
#include "chat/TimestampLabel.h"

#include "chat/TimestampTicker.h"
#include "ui/Style.h"

#include <QLocale>

#include <cmath>

namespace quelm {

namespace {

constexpr qreal kTextAlpha = 0.3;

// A function-local static gives one clock for every label; it stays empty until setClock is
// called.
std::function<QDateTime()>& clockFunction() {
    static std::function<QDateTime()> clock;
    return clock;
}

} // namespace

TimestampLabel::TimestampLabel(TimestampTicker& ticker, const QDateTime& date, QWidget* parent)
    : EqualDigitsLabel(parent)
    , m_ticker(ticker)
    , m_date(date) {
    setObjectName(QStringLiteral("timestampLabel"));
    setFont(Style::font(10));
    Style::setTextColor(this, Style::primary(kTextAlpha));
    refresh();
}

TimestampLabel::~TimestampLabel() {
    if (m_ticking) {
        m_ticker.removeVisible();
    }
}

void TimestampLabel::setContentOpacity(qreal opacity) {
    // An unchanged value returns early, so the text colour is not set again.
    if (qFuzzyCompare(m_opacity, opacity)) {
        return;
    }
    m_opacity = opacity;
    // The opacity scales the base alpha of 0.3: at 0.5 the text is drawn at 0.15.
    Style::setTextColor(this, Style::primary(kTextAlpha * opacity));
}

void TimestampLabel::setDate(const QDateTime& date) {
    m_date = date;
    refresh();
}

QString TimestampLabel::relativeText(const QDateTime& date, const QDateTime& now) {
    // The elapsed time is negative for a date in the future, which then reads as "Just now".
    const double elapsed = static_cast<double>(date.msecsTo(now)) / 1000.0;
    if (elapsed < 60) {
        return tr("Just now", "Recent timestamp");
    }
    if (elapsed < 3600) {
        // Truncated: 119 s gives "1m ago" and 3599 s gives "59m ago".
        return tr("%dm ago").replace(QLatin1String("%d"), QString::number(static_cast<int>(elapsed / 60)));
    }
    if (elapsed < 86400) {
        return tr("%dh ago").replace(QLatin1String("%d"), QString::number(static_cast<int>(elapsed / 3600)));
    }
    return absoluteText(date);
}

QString TimestampLabel::absoluteText(const QDateTime& date) {
    return QLocale().toString(date.toLocalTime(), QLocale::ShortFormat);
}

void TimestampLabel::setClock(std::function<QDateTime()> clock) {
    clockFunction() = std::move(clock);
}

QDateTime TimestampLabel::now() {
    const auto& clock = clockFunction();
    return clock ? clock() : QDateTime::currentDateTime();
}

void TimestampLabel::refresh() {
    const QString text = relativeText(m_date, now());
    // The text is set only when it differs, so an unchanged label is not set again every tick.
    if (text != EqualDigitsLabel::text()) {
        setText(text);
    }
    setAccessibleName(absoluteText(m_date));
}

void TimestampLabel::showEvent(QShowEvent* event) {
    EqualDigitsLabel::showEvent(event);
    // The guard keeps a repeated show from counting the label twice or connecting twice.
    if (!m_ticking) {
        m_ticking = true;
        m_ticker.addVisible();
        connect(&m_ticker, &TimestampTicker::tick, this, &TimestampLabel::refresh);
    }
    // The label refreshes even when it was already ticking, because time may have passed while it
    // was hidden.
    refresh();
}

void TimestampLabel::hideEvent(QHideEvent* event) {
    EqualDigitsLabel::hideEvent(event);
    if (m_ticking) {
        m_ticking = false;
        disconnect(&m_ticker, &TimestampTicker::tick, this, &TimestampLabel::refresh);
        m_ticker.removeVisible();
    }
}

} // namespace quelm
