#include "service/SettingsFile.h"

#include <QFileDevice>
#include <QTemporaryFile>

#include <unistd.h>

namespace quelm {

namespace {

// Qt parses and writes its text format only through a file: a private temporary one stands in
// for the device QSettings hands over.

bool readSettings(QIODevice& device, QSettings::SettingsMap& map) {
    QTemporaryFile copy;
    if (!copy.open() || copy.write(device.readAll()) < 0 || !copy.flush()) {
        return false;
    }
    const QSettings text(copy.fileName(), QSettings::IniFormat);
    for (const QString& key : text.allKeys()) {
        map.insert(key, text.value(key));
    }
    return text.status() == QSettings::NoError;
}

bool writeSettings(QIODevice& device, const QSettings::SettingsMap& map) {
    QTemporaryFile copy;
    if (!copy.open()) {
        return false;
    }
    {
        QSettings text(copy.fileName(), QSettings::IniFormat);
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            text.setValue(it.key(), it.value());
        }
        text.sync();
        if (text.status() != QSettings::NoError) {
            return false;
        }
    }
    QFile written(copy.fileName());
    if (!written.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = written.readAll();
    if (device.write(bytes) != bytes.size()) {
        return false;
    }
    // QSettings commits the new file when this returns true: it must be whole on disk by then.
    auto* file = qobject_cast<QFileDevice*>(&device);
    return !file || (file->flush() && ::fdatasync(file->handle()) == 0);
}

} // namespace

QSettings::Format SettingsFile::format() {
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("conf"), readSettings, writeSettings, Qt::CaseSensitive);
    return registered;
}

} // namespace quelm
