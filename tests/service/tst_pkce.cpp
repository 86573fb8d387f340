/*
 * Checks the PKCE helpers: generated code verifiers and their challenges have fixed lengths and
 * use only URL-safe base64 characters, 200 draws give 200 distinct verifiers, and one fixed
 * verifier always gives the same expected challenge.
 */
#include "service/auth/PKCE.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace quelm;

class TestPKCE : public QObject {
    Q_OBJECT
private slots:
    void verifiersAndChallengesUseTheBase64UrlAlphabet() {
        static const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]*$"));
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString verifier = PKCE::makeCodeVerifier();
            const QString challenge = PKCE::codeChallenge(verifier);
            // Unpadded base64url text of 86 and 43 characters fits 64 and 32 bytes. Padding with
            // '=' or the standard '+' and '/' characters would fail the length or alphabet checks.
            QCOMPARE(verifier.size(), 86);
            QCOMPARE(challenge.size(), 43);
            QVERIFY2(alphabet.match(verifier).hasMatch(), qPrintable(verifier));
            QVERIFY2(alphabet.match(challenge).hasMatch(), qPrintable(challenge));
            seen.insert(verifier);
        }
        QCOMPARE(seen.size(), 200);
    }

    void challengeMatchesTheStandardVector() {
        // RFC 7636, appendix B.
        const QString verifier = QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
        QCOMPARE(PKCE::codeChallenge(verifier),
                 QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
        // A second call on the same verifier must agree with the first, so the challenge depends
        // on the verifier alone.
        QCOMPARE(PKCE::codeChallenge(verifier), PKCE::codeChallenge(verifier));
    }
};

QTEST_GUILESS_MAIN(TestPKCE)
#include "tst_pkce.moc"
