/*
 * Installs a process-wide Qt message handler while an instance lives, reaching that instance
 * through one global pointer. The destructor restores the previous handler. The handler records
 * warnings under a mutex, since Qt may log from any thread, and matching reads them under the same
 * mutex.
 */
#include "support/QtWarnings.h"

#include <QMutexLocker>

namespace quelm::test {

namespace {
QtWarnings* g_current = nullptr;
} // namespace

QtWarnings::QtWarnings() {
    g_current = this;
    // The handler being replaced is kept so messages still reach it and it can be reinstalled.
    m_previous = qInstallMessageHandler(&QtWarnings::handle);
}

QtWarnings::~QtWarnings() {
    qInstallMessageHandler(m_previous);
    g_current = nullptr;
}

QStringList QtWarnings::matching(const QStringList& fragments) const {
    QMutexLocker lock(&m_mutex);
    QStringList found;
    for (const QString& warning : m_warnings) {
        for (const QString& fragment : fragments) {
            if (warning.contains(fragment)) {
                found.append(warning);
                // After the first matching fragment the loop stops, so a warning that matches
                // several fragments is listed once.
                break;
            }
        }
    }
    return found;
}

void QtWarnings::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (QtWarnings* self = g_current) {
        if (type == QtWarningMsg) {
            QMutexLocker lock(&self->m_mutex);
            self->m_warnings.append(message);
        }
        if (self->m_previous) {
            self->m_previous(type, context, message);
        }
    }
}

} // namespace quelm::test
