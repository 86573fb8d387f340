#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <variant>

namespace quelm::dev {

// What the development service's command line asks for.
struct ServiceOptions {
    // 0: the port in the state file if it is free, else any free port.
    int port = 0;
    // A short pause between frames lets the demo show an answer streaming in; tests link the
    // service in-process and keep the default of no pause.
    int framePauseMs = 15;
    std::string stateFile;
    // The demo signs in as the service's administrator; "plain" signs in as a member whom the
    // administration console refuses.
    bool plainUser = false;
    // The demo keeps what the user changed (renamed or deleted chats, members, the model) in the
    // state file; --fresh starts again from the demo's data.
    bool fresh = false;
    bool help = false;

    // The options of a command line (the program's name first), or what is wrong with it.
    static std::variant<ServiceOptions, QString> parse(const QStringList& arguments);
    static QString usage();
};

} // namespace quelm::dev
