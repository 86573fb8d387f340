#pragma once

#include "support/AppStateHarness.h"
#include "support/ItemModelChecks.h"
#include "ui/Motion.h"
#include "service/SettingsFile.h"

#include <QSettings>
#include <QTemporaryDir>

namespace quelm::test {

// What the screen tests start with: the development service running, animations off (the states
// they end in are what is checked), the models of the lists shown checked as they change, and
// the settings in the test's own temporary folder.
inline bool startScreenTests(const QTemporaryDir& settingsDir) {
    devService();
    checkShownItemModels();
    Motion::setScale(0);
    if (!settingsDir.isValid()) {
        return false;
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(SettingsFile::format(), QSettings::UserScope, settingsDir.path());
    return true;
}

} // namespace quelm::test
