/*
 * Reads the flag's stored value once, at construction, and on each real change writes the new
 * value, syncs the settings file and only then emits valueChanged.
 */
#include "shell/PersistedFlag.h"
#include "service/SettingsFile.h"

#include <QSettings>

namespace quelm {

PersistedFlag::PersistedFlag(QString key, QObject* parent)
    : QObject(parent)
    , m_key(std::move(key)) {
    QSettings settings = SettingsFile::open();
    m_value = settings.value(m_key, false).toBool();
}

QString PersistedFlag::organization() {
    return QStringLiteral("quelm");
}

QString PersistedFlag::application() {
    return QStringLiteral("quelm");
}

void PersistedFlag::setValue(bool value) {
    // An unchanged value neither touches the file nor emits, so listeners see only real changes.
    if (value == m_value) {
        return;
    }
    m_value = value;
    QSettings settings = SettingsFile::open();
    settings.setValue(m_key, value);
    settings.sync();
    emit valueChanged(value);
}

} // namespace quelm
