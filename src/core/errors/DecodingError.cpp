/*
 * Gives every decoding failure one fixed, translated text for the user; the detail is kept apart
 * from description().
 */
#include "core/errors/DecodingError.h"

#include <QCoreApplication>

namespace quelm {

DecodingError::DecodingError(QString detail)
    : m_detail(std::move(detail)) {}

QString DecodingError::description() const {
    return QCoreApplication::translate("DecodingError",
                                       "The data couldn’t be read because it isn’t in the correct format.");
}

} // namespace quelm
