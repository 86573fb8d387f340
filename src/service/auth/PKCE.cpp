/*
 * Makes the S256 proof-key pair: a verifier from system-random words and its challenge, both
 * base64url-encoded without padding by one helper.
 */
#include "service/auth/PKCE.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace quelm::PKCE {

namespace {

QString base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

QString makeCodeVerifier() {
    // QRandomGenerator::system() reads the operating system's cryptographic source.
    std::array<quint32, 16> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    // The 16 words give 64 bytes, which base64url writes as 86 characters once the padding is
    // dropped.
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
    return base64Url(bytes);
}

QString codeChallenge(const QString& verifier) {
    return base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

} // namespace quelm::PKCE
