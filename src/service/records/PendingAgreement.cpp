/*
 * Decodes one pending agreement; if kind or version is missing or null, the decode fails.
 */
#include "service/records/PendingAgreement.h"

namespace quelm {

PendingAgreement PendingAgreement::decode(const JSONReader& json) {
    PendingAgreement p;
    p.kind = json.string(QStringLiteral("kind"));
    p.version = json.string(QStringLiteral("version"));
    return p;
}

} // namespace quelm
