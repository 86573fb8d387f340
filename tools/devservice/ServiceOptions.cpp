/*
 * Turns the command line into ServiceOptions, or into the text of the first problem found, and
 * supplies the usage text. QCommandLineParser first checks the shape of the line. The values are
 * then checked one option at a time, and the first failing check returns its message, so a line
 * with several bad options reports only the earliest one in that order.
 */
#include "devservice/ServiceOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <limits>
#include <optional>

namespace quelm::dev {

namespace {

// The whole text as a whole number from `lowest` to `highest`.
std::optional<int> number(const QString& text, int lowest, int highest) {
    // toInt must consume the whole text, so '80a' fails just as an out-of-range value such as -1
    // for a port does.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::variant<ServiceOptions, QString> ServiceOptions::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("N"));
    const QCommandLineOption framePause(QStringLiteral("frame-pause-ms"), QString(), QStringLiteral("MS"));
    const QCommandLineOption state(QStringLiteral("state"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption fresh(QStringLiteral("fresh"));
    const QCommandLineOption user(QStringLiteral("user"), QString(), QStringLiteral("admin|plain"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({port, framePause, state, fresh, user, help});
    // Unknown options or a missing value stop here with the parser's own message; the first
    // argument is taken as the program's name.
    if (!parser.parse(arguments)) {
        return parser.errorText();
    }
    ServiceOptions options;
    // Help wins over everything else, so '--help --port x' still returns help without checking the
    // port.
    if (parser.isSet(help)) {
        options.help = true;
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
    }
    if (parser.isSet(port)) {
        const auto value = number(parser.value(port), 0, 65535);
        if (!value) {
            return QStringLiteral("--port takes a port number from 0 to 65535, not '%1'.")
                .arg(parser.value(port));
        }
        options.port = *value;
    }
    if (parser.isSet(framePause)) {
        // The upper bound is simply the int range, so any non-negative value is accepted.
        const auto value = number(parser.value(framePause), 0, std::numeric_limits<int>::max());
        if (!value) {
            return QStringLiteral("--frame-pause-ms takes a number of milliseconds, 0 or more, not '%1'.")
                .arg(parser.value(framePause));
        }
        options.framePauseMs = *value;
    }
    if (parser.isSet(state)) {
        // '--state=' counts as set but is empty, and it is refused here rather than taken to mean
        // no state file.
        if (parser.value(state).isEmpty()) {
            return QStringLiteral("--state takes the path of a file.");
        }
        options.stateFile = parser.value(state).toStdString();
    }
    if (parser.isSet(user)) {
        const QString who = parser.value(user);
        if (who != QLatin1String("admin") && who != QLatin1String("plain")) {
            return QStringLiteral("--user takes admin or plain, not '%1'.").arg(who);
        }
        // Without --user, plainUser keeps its default of false, which means the administrator.
        options.plainUser = who == QLatin1String("plain");
    }
    // --fresh is recorded even without --state, because parse itself does not tie the two options
    // together.
    options.fresh = parser.isSet(fresh);
    return options;
}

QString ServiceOptions::usage() {
    return QStringLiteral(
        "usage: quelm-devservice [--port N] [--frame-pause-ms MS] [--state FILE] [--fresh] "
        "[--user admin|plain]\n"
        "  --port N            0 or no port: the port in the state file if it is free,\n"
        "                      else any free port\n"
        "  --frame-pause-ms MS pause between streamed chat frames (default 15)\n"
        "  --state FILE        keep the issued sign-ins, the port and the demo's data\n"
        "                      in FILE, so a restarted service accepts the sign-ins\n"
        "                      and shows what was changed in the demo\n"
        "  --fresh             start from the demo's data, not what FILE kept\n"
        "  --user admin|plain  who signs in: the administrator (default) or a plain member\n");
}

} // namespace quelm::dev
