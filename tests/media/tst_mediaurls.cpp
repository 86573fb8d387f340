// How answer text becomes media requests: video links cut out of the Markdown, "media:"
// references resolved to the media endpoint, and when the bearer token may go along.
#include "media/MediaSegment.h"
#include "media/ResolvedMediaURL.h"

#include <QTest>

using namespace quelm;

namespace {

// Default base for the rows. It has no path, so media URLs become its origin plus /v1/media/.
const QUrl kBase(QStringLiteral("https://api.example.com"));

// Segments as "md:<text>" or "video:<url>|<caption>".
QStringList describe(const QList<MediaSegment>& segments) {
    QStringList out;
    for (const auto& s : segments) {
        if (s.kind == MediaSegment::Kind::Markdown) {
            out << QStringLiteral("md:") + s.markdown;
        } else {
            // FullyEncoded shows the URL as sent, so a space appears as %20 and a literal %20 as
            // %2520.
            out << QStringLiteral("video:") + s.url.toString(QUrl::FullyEncoded) + QLatin1Char('|') +
                       s.caption;
        }
    }
    return out;
}

} // namespace

class TestMediaURLs : public QObject {
    Q_OBJECT
private slots:
    // A video is a plain link [caption](media:path) whose path ends in lower-case .mp4, .mov or
    // .webm. Image links, other or upper-case extensions, and links inside code stay Markdown.
    void segments_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("expected");
        const QString b = kBase.toString();
        // Prefix shared by every expected video under the default base.
        const QString v = QStringLiteral("video:https://api.example.com/v1/media/");

        // Empty text still yields one empty Markdown segment.
        QTest::newRow("empty") << "" << b << QStringList{"md:"};
        QTest::newRow("no video link") << "Just **text** [a](https://x.y/a.mp4)" << b
                                       << QStringList{"md:Just **text** [a](https://x.y/a.mp4)"};
        QTest::newRow("intro, video, outro")
            << "Intro\n\n[Demo](media:clips/demo.mp4)\n\nOutro" << b
            << QStringList{"md:Intro\n\n", v + "clips/demo.mp4|Demo", "md:\n\nOutro"};
        // Text between two videos, even a single space, becomes its own segment. No empty segments
        // appear before the first video or after the last.
        QTest::newRow("a single space between two videos is kept")
            << "[a](media:a.mp4) [b](media:b.webm)" << b
            << QStringList{v + "a.mp4|a", "md: ", v + "b.webm|b"};
        QTest::newRow("only a video") << "[x](media:x.mov)" << b << QStringList{v + "x.mov|x"};
        QTest::newRow("image syntax is no video")
            << "![poster](media:a.mp4)" << b << QStringList{"md:![poster](media:a.mp4)"};
        QTest::newRow("upper-case extension")
            << "[a](media:a.MP4)" << b << QStringList{"md:[a](media:a.MP4)"};
        QTest::newRow("other extension") << "[a](media:a.mkv)" << b << QStringList{"md:[a](media:a.mkv)"};
        QTest::newRow("space is escaped")
            << "[x](media:my clip.mp4)" << b << QStringList{v + "my%20clip.mp4|x"};
        // The path is percent-encoded as plain text, so an existing %20 becomes %2520.
        QTest::newRow("an escape is escaped again")
            << "[x](media:a%20b.mov)" << b << QStringList{v + "a%2520b.mov|x"};
        QTest::newRow("empty caption") << "[](media:a.mov)" << b << QStringList{v + "a.mov|"};
        QTest::newRow("caption across lines") << "[a\nb](media:a.mov)" << b << QStringList{v + "a.mov|a\nb"};
        // The path cannot hold a ), so the link ends at media:a, which has no video extension.
        QTest::newRow("path with a parenthesis cannot match")
            << "[a](media:a).mp4)" << b << QStringList{"md:[a](media:a).mp4)"};
        // Only the scheme, host and port of the base are kept; its path is replaced by /v1/media/.
        QTest::newRow("base path is dropped")
            << "[a](media:a.mp4)"
            << "https://api.example.com/base/path/" << QStringList{v + "a.mp4|a"};
        QTest::newRow("base port is kept")
            << "[a](media:a.mp4)"
            << "http://127.0.0.1:8080" << QStringList{"video:http://127.0.0.1:8080/v1/media/a.mp4|a"};
        // A refused path drops the link and splits the text around it. When the refused link is
        // the only match, the text comes back whole.
        QTest::newRow("dot segments are refused and the link dropped")
            << "A [x](media:../../v1/admin/x.mp4) B" << b << QStringList{"md:A ", "md: B"};
        QTest::newRow("only a refused link: the whole text stays")
            << "[x](media:./x.mp4)" << b << QStringList{"md:[x](media:./x.mp4)"};
        // Backtick and tilde fences, including indented ones in a list, hide links until the
        // closing fence. An unclosed fence hides everything after it.
        QTest::newRow("link inside a fenced block is code")
            << "```md\n[a](media:a.mp4)\n```\n[b](media:b.mp4)" << b
            << QStringList{"md:```md\n[a](media:a.mp4)\n```\n", v + "b.mp4|b"};
        QTest::newRow("link inside a tilde fence in a list")
            << "1. x\n   ~~~\n   [a](media:a.mp4)\n   ~~~" << b
            << QStringList{"md:1. x\n   ~~~\n   [a](media:a.mp4)\n   ~~~"};
        QTest::newRow("unclosed fence runs to the end")
            << "```\n[a](media:a.mp4)" << b << QStringList{"md:```\n[a](media:a.mp4)"};
        // A code span closes only on a run of the same number of backticks, so the single backtick
        // inside the double span does not end it.
        QTest::newRow("link inside an inline code span is code")
            << "Use `[a](media:a.mp4)` or [b](media:b.mp4)" << b
            << QStringList{"md:Use `[a](media:a.mp4)` or ", v + "b.mp4|b"};
        QTest::newRow("double backtick span")
            << "``x ` [a](media:a.mp4) ``" << b << QStringList{"md:``x ` [a](media:a.mp4) ``"};
        // A backtick with no partner is literal, and the link after it is still found.
        QTest::newRow("unmatched backtick is literal")
            << "a ` [b](media:b.mp4)" << b << QStringList{"md:a ` ", v + "b.mp4|b"};
        QTest::newRow("code span in the caption is still a video")
            << "[`x`](media:x.mp4)" << b << QStringList{v + "x.mp4|`x`"};
        // The first backtick would pair with the last one, but the blank line between ends the
        // span, so the link in between is a video.
        QTest::newRow("code spans end at a blank line")
            << "a `\n\n[b](media:b.mp4) `" << b << QStringList{"md:a `\n\n", v + "b.mp4|b", "md: `"};
    }
    void segments() {
        QFETCH(QString, text);
        QFETCH(QString, base);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(mediaSegments(text, QUrl(base))), expected);
    }

    // The url column is the URL to fetch and authed says whether the bearer header may go with it.
    // Only https on the base host and default port, under /v1/media/ and without dot segments, is
    // authed. Other http and https URLs are fetched without the header, and other references are
    // refused.
    void resolve_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("url"); // empty: nothing is fetched
        QTest::addColumn<bool>("authed");
        QTest::newRow("absent") << ""
                                << "" << false;
        QTest::newRow("media reference") << "media:diagrams/a.png"
                                         << "https://api.example.com/v1/media/diagrams/a.png" << true;
        // Every media: in the reference is removed, not just the first, so x/media:y.png becomes
        // x/y.png.
        QTest::newRow("every media: is removed") << "media:x/media:y.png"
                                                 << "https://api.example.com/v1/media/x/y.png" << true;
        QTest::newRow("empty media reference") << "media:"
                                               << "" << false;
        QTest::newRow("escape escaped again") << "media:a%20b.png"
                                              << "https://api.example.com/v1/media/a%2520b.png" << true;
        QTest::newRow("dot-dot path refused") << "media:../../v1/admin/x.png"
                                              << "" << false;
        QTest::newRow("dot segment refused") << "media:a/./b.png"
                                             << "" << false;
        // QUrl reads "%2e" as ".", so this is a dot segment too.
        QTest::newRow("encoded dot-dot refused") << "media:%2e%2e/x.png"
                                                 << "" << false;
        QTest::newRow("API media path") << "https://api.example.com/v1/media/a.png"
                                        << "https://api.example.com/v1/media/a.png" << true;
        QTest::newRow("API media path, explicit default port")
            << "https://api.example.com:443/v1/media/a.png"
            << "https://api.example.com:443/v1/media/a.png" << true;
        QTest::newRow("another path on the API host") << "https://api.example.com/v1/admin/a.png"
                                                      << "https://api.example.com/v1/admin/a.png" << false;
        QTest::newRow("media path on another host") << "https://cdn.example.com/v1/media/a.png"
                                                    << "https://cdn.example.com/v1/media/a.png" << false;
        QTest::newRow("another port") << "https://api.example.com:8443/v1/media/a.png"
                                      << "https://api.example.com:8443/v1/media/a.png" << false;
        QTest::newRow("plain http to the API host") << "http://api.example.com/v1/media/a.png"
                                                    << "http://api.example.com/v1/media/a.png" << false;
        QTest::newRow("dot-dot out of the media path")
            << "https://api.example.com/v1/media/../admin/x"
            << "https://api.example.com/v1/media/../admin/x" << false;
        // Absolute URLs with dot segments are still fetched, only without the header. The encoded
        // %2E%2E comes back as a plain .. in the result.
        QTest::newRow("encoded dot-dot out of the media path")
            << "https://api.example.com/v1/media/%2E%2E/admin/x"
            << "https://api.example.com/v1/media/../admin/x" << false;
        QTest::newRow("relative URL is not fetched") << "images/a.png"
                                                     << "" << false;
        QTest::newRow("file URL is not fetched") << "file:///etc/passwd"
                                                 << "" << false;
        QTest::newRow("data URL is not fetched") << "data:image/png;base64,AAAA"
                                                 << "" << false;
        QTest::newRow("ftp is not fetched") << "ftp://api.example.com/v1/media/a.png"
                                            << "" << false;
    }
    void resolve() {
        QFETCH(QString, raw);
        QFETCH(QString, url);
        QFETCH(bool, authed);
        // Empty raw becomes a null QUrl, matching the absent row.
        const auto resolved = resolveMediaURL(raw.isEmpty() ? QUrl() : QUrl(raw), kBase);
        // An empty expected url means nothing may be resolved.
        if (url.isEmpty()) {
            QVERIFY(!resolved);
            return;
        }
        QVERIFY(resolved);
        QCOMPARE(resolved->url.toString(QUrl::FullyEncoded), url);
        QCOMPARE(resolved->authed, authed);
    }

    // Unreserved characters, slash and sub-delimiters pass through unchanged. Space, percent, ?,
    // #, ; and non-ASCII are escaped, with é becoming its two UTF-8 bytes.
    void percentEncoding() {
        QCOMPARE(percentEncodeMediaPath(QStringLiteral("a-z_A.Z~0/9!$&'()*+,:=@")),
                 QStringLiteral("a-z_A.Z~0/9!$&'()*+,:=@"));
        QCOMPARE(percentEncodeMediaPath(QStringLiteral("a b%?#;é")),
                 QStringLiteral("a%20b%25%3F%23%3B%C3%A9"));
    }
};

// The moc include is needed because this Q_OBJECT class is declared in the .cpp file.
QTEST_MAIN(TestMediaURLs)
#include "tst_mediaurls.moc"
