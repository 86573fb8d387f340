/*
 * Keeps the byte limit that a streamed answer line went past, and turns it into a translated
 * message.
 */
#include "conversation/ChatLineTooLongError.h"

#include <QCoreApplication>
#include <QLocale>

namespace quelm {

ChatLineTooLongError::ChatLineTooLongError(qsizetype limitBytes)
    : m_limit(limitBytes) {}

QString ChatLineTooLongError::description() const {
    // C locale, IEC units and no decimals: a limit of 1048576 bytes shows as "1 MiB".
    return QCoreApplication::translate("ChatLineTooLongError",
                                       "The answer was cut off: the service sent a line longer than %1.")
        .arg(QLocale::c().formattedDataSize(m_limit, 0, QLocale::DataSizeIecFormat));
}

} // namespace quelm
