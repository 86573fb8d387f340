#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace quelm::fuzz {

// A broken property is a finding like a crash: print what differs and abort, so libFuzzer keeps
// the input as a crash file.
[[noreturn]] void fail(const char* property, const QString& detail = QString());

inline void check(bool holds, const char* property, const QString& detail = QString()) {
    if (!holds) {
        fail(property, detail);
    }
}

// A widget-capable application on the offscreen platform, created once per process.
void ensureGuiApplication();
// A core application (event loop, sockets), created once per process.
void ensureCoreApplication();

// Splits a fuzzer input into parts at a separator line, so one input can carry several values
// (e.g. a base URL and a reference). Missing parts are empty.
QList<QByteArray> splitInput(const std::uint8_t* data, std::size_t size, int parts);

// A short, printable rendering of bytes for a failure message.
QString show(const QByteArray& bytes);

} // namespace quelm::fuzz
