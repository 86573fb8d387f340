/*
 * Bridges Error's description() to std::exception and describes any caught exception.
 */
#include "core/errors/Error.h"

namespace quelm {

const char* Error::what() const noexcept {
    // The text is stored in a member, so the returned pointer stays valid after the call.
    m_what = description().toUtf8();
    return m_what.constData();
}

QString describeError(const std::exception& e) {
    if (const auto* err = dynamic_cast<const Error*>(&e)) {
        return err->description();
    }
    return QString::fromUtf8(e.what());
}

} // namespace quelm
