#pragma once

#include <QSettings>

namespace quelm {

// The application's settings ("quelm", "quelm" in the user's configuration folder), in the same
// file and text as Qt's own format, but written so that a failed write never replaces the file:
// Qt's writer takes a flush that fails at the end for success, so on a full disk it swaps in an
// empty or cut file. Here every byte must be on disk before the new file takes the old one's
// place; otherwise the old one stays and the settings report QSettings::AccessError.
class SettingsFile {
public:
    // The format to open the application's settings with.
    static QSettings::Format format();
    // The application's settings.
    static QSettings open() {
        return QSettings(format(), QSettings::UserScope, QStringLiteral("quelm"), QStringLiteral("quelm"));
    }
};

} // namespace quelm
