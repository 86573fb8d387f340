/*
 * Checks the code-block highlighter with table-driven Qt tests. It covers three things: how fence
 * tags map to languages, how many distinct keywords each language has, and which tokens a snippet
 * yields, written as kind:text strings. The describe helper sorts tokens by start so most rows can
 * compare plain string lists. recordingOrderFollowsPasses instead checks the unsorted order in
 * which the passes record tokens. The remaining slots cover an absent or empty tag and the fixed
 * colour and font of the base format.
 */
#include "markdown/SyntaxHighlighter.h"

#include <QTest>

using namespace quelm;
using Language = SyntaxHighlighter::Language;
using TokenKind = SyntaxHighlighter::TokenKind;

// Registers Language with the Qt meta-type system so QTest can hold it in a data column and QFETCH
// can read it back.
Q_DECLARE_METATYPE(SyntaxHighlighter::Language)

namespace {

// Gives the lowercase prefix used in the expected strings for each token kind the tests use; any
// other value yields an empty prefix.
QString kindName(TokenKind kind) {
    switch (kind) {
    case TokenKind::Comment:
        return QStringLiteral("comment");
    case TokenKind::String:
        return QStringLiteral("string");
    case TokenKind::Number:
        return QStringLiteral("number");
    case TokenKind::Keyword:
        return QStringLiteral("keyword");
    case TokenKind::Key:
        return QStringLiteral("key");
    }
    return {};
}

// Tokens as "kind:text", in text order (ties: recording order).
QStringList describe(const QString& code, const QString& tag) {
    // Wrapping the tag in an optional selects the overload that takes a fence tag rather than a
    // Language, so every row also exercises tag lookup.
    auto tokens = SyntaxHighlighter::tokens(code, std::optional<QString>(tag));
    // A stable sort keeps tokens with equal starts in recording order, so rows whose tokens start
    // at the same character cannot swap from run to run.
    std::stable_sort(tokens.begin(), tokens.end(),
                     [](const auto& a, const auto& b) { return a.start < b.start; });
    QStringList out;
    for (const auto& t : tokens) {
        // start and length are offsets into code; a keyword token at 0 with length 3 in "let s"
        // becomes keyword:let.
        out << kindName(t.kind) + QLatin1Char(':') + code.mid(t.start, t.length);
    }
    return out;
}

} // namespace

class TestSyntaxHighlighter : public QObject {
    Q_OBJECT
private slots:
    // Rows show that matching ignores case (JSON, Python) but does not trim (" json " is Other).
    // Several aliases share one language, and unknown or empty tags such as c, cpp and "" fall to
    // Other.
    void languageMap_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<Language>("expected");
        const QList<std::pair<const char*, Language>> rows = {
            {"swift", Language::Swift},
            {"js", Language::Javascript},
            {"javascript", Language::Javascript},
            {"mjs", Language::Javascript},
            {"cjs", Language::Javascript},
            {"ts", Language::Typescript},
            {"typescript", Language::Typescript},
            {"tsx", Language::Typescript},
            {"jsx", Language::Typescript},
            {"json", Language::Json},
            {"jsonc", Language::Json},
            {"JSON", Language::Json},
            {"sh", Language::Shell},
            {"bash", Language::Shell},
            {"zsh", Language::Shell},
            {"shell", Language::Shell},
            {"yaml", Language::Yaml},
            {"yml", Language::Yaml},
            {"py", Language::Python},
            {"Python", Language::Python},
            {"html", Language::Markup},
            {"xml", Language::Markup},
            {"vue", Language::Markup},
            {"svelte", Language::Markup},
            {"css", Language::Css},
            {"scss", Language::Css},
            {"sass", Language::Css},
            {"rb", Language::Ruby},
            {"ruby", Language::Ruby},
            {"go", Language::Go},
            {"golang", Language::Go},
            {"rs", Language::Rust},
            {"rust", Language::Rust},
            {"c", Language::Other},
            {"cpp", Language::Other},
            {" json ", Language::Other},
            {"", Language::Other},
        };
        // The tag text is also the row name, so a failing row is reported by its tag.
        for (const auto& [tag, lang] : rows) {
            QTest::newRow(tag) << QString::fromLatin1(tag) << lang;
        }
    }
    void languageMap() {
        QFETCH(QString, tag);
        QFETCH(Language, expected);
        QCOMPARE(SyntaxHighlighter::language(tag), expected);
    }

    // Expected keyword counts per language. Markup and Css have none, which is why the html and
    // css token rows yield no keywords at all.
    void keywordSets_data() {
        QTest::addColumn<Language>("language");
        QTest::addColumn<int>("count");
        QTest::newRow("swift") << Language::Swift << 47;
        QTest::newRow("javascript") << Language::Javascript << 44;
        QTest::newRow("typescript") << Language::Typescript << 44;
        QTest::newRow("json") << Language::Json << 3;
        QTest::newRow("shell") << Language::Shell << 19;
        QTest::newRow("yaml") << Language::Yaml << 7;
        QTest::newRow("python") << Language::Python << 31;
        QTest::newRow("markup") << Language::Markup << 0;
        QTest::newRow("css") << Language::Css << 0;
        QTest::newRow("ruby") << Language::Ruby << 26;
        QTest::newRow("go") << Language::Go << 25;
        QTest::newRow("rust") << Language::Rust << 30;
    }
    void keywordSets() {
        QFETCH(Language, language);
        QFETCH(int, count);
        // The set comparison catches duplicates: 47 Swift words with one repeated would give a set
        // of 46 and fail even though the list size matches.
        const QStringList words = SyntaxHighlighter::keywords(language);
        QCOMPARE(words.size(), count);
        QCOMPARE(QSet<QString>(words.begin(), words.end()).size(), count);
    }

    // Each row gives a fence tag, the code, and the expected tokens in text order. Text already
    // claimed by an earlier pass is not taken again, so keywords inside strings and comments are
    // skipped.
    void tokens_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("expected");

        // The if in quotes and the if after // are already claimed by the string and comment
        // passes, so only the if on the second line is a keyword.
        QTest::newRow("swift: keyword only outside string and comment")
            << "swift"
            << "let s = \"if\" // if here\nif x {}"
            << QStringList{"keyword:let", "string:\"if\"", "comment:// if here", "keyword:if"};
        // Only exact whole words count: Self and self are both listed, selfish and iffy are not
        // split, and If does not match if.
        QTest::newRow("swift: keywords are case-sensitive whole words")
            << "swift"
            << "Self self selfish iffy If" << QStringList{"keyword:Self", "keyword:self"};
        // // is not a comment in Python, so the 2 after it is still a number. Everything from # to
        // the line end, including if, is one comment.
        QTest::newRow("python: hash comments, no slash comments")
            << "py"
            << "x = 1 // 2 # note: if" << QStringList{"number:1", "number:2", "comment:# note: if"};
        // The quoted keys stay strings because the key pass comes after the string pass. true and
        // null are among JSON's three keywords.
        QTest::newRow("json: quoted keys stay strings, numbers and literals")
            << "json"
            << "{\"a\": 1.5e3, \"b\": [true, null]}"
            << QStringList{"string:\"a\"", "number:1.5e3", "string:\"b\"", "keyword:true", "keyword:null"};
        // JSON has no comment pass, so only the digits inside the comment markers are found.
        QTest::newRow("json: no comment passes") << "json"
                                                 << "// 1\n/* 2 */" << QStringList{"number:1", "number:2"};
        // A bare word before a colon is a key, but on is reported as a keyword instead. An
        // indented key after a list dash still counts as a key.
        QTest::newRow("yaml: bare keys, keyword keys, list item keys")
            << "yaml"
            << "name: x\non: yes\n  - item: 3\n# done"
            << QStringList{"key:name", "keyword:on", "keyword:yes", "key:item", "number:3", "comment:# done"};
        QTest::newRow("yaml: quoted key is a string")
            << "yml"
            << "\"quoted\": off" << QStringList{"string:\"quoted\"", "keyword:off"};
        QTest::newRow("js: line comment holding a block opener")
            << "js"
            << "// a /* b\nconst x = 1\n*/ let"
            << QStringList{"comment:// a /* b", "comment:/* b\nconst x = 1\n*/", "keyword:let"};
        // Strings may span a line break here.
        QTest::newRow("js: string across a line break")
            << "js"
            << "\"a\nb\" + 'c'" << QStringList{"string:\"a\nb\"", "string:'c'"};
        // An escaped quote does not close the string, and backticks also delimit strings.
        QTest::newRow("js: escaped quote inside a string")
            << "js"
            << "\"a\\\"b\" + `t`" << QStringList{"string:\"a\\\"b\"", "string:`t`"};
        // A backslash escapes any one character but a line terminator.
        const std::pair<QChar, const char*> terminators[] = {
            {u'\n', "line feed"}, {u'\v', "vertical tab"}, {u'\f', "form feed"}};
        // In "a\<terminator>" + "b" the quotes sit at 0, 4, 8 and 10. The quote at 0 yields no
        // string because the backslash cannot take the terminator. The quotes at 4 and 8 then pair
        // up as " + ", and the quote at 10 is left alone.
        for (const auto& [terminator, name] : terminators) {
            QTest::addRow("js: a backslash does not escape a %s", name)
                << "js" << QStringLiteral("\"a\\%1\" + \"b\"").arg(terminator)
                << QStringList{"string:\" + \""};
        }
        // An opening quote with no closing quote yields no token, and the digits after it are
        // still found.
        QTest::newRow("js: unterminated quote gives no string") << "js"
                                                                << "x = \"abc 12" << QStringList{"number:12"};
        // The apostrophe in it's (offset 2) is closed by the first quote of 'x' (offset 4), giving
        // 's '. The last quote has no partner and yields nothing.
        QTest::newRow("js: a later quote closes an open one") << "js"
                                                              << "it's 'x'"
                                                              << QStringList{
                                                                     "string:'s '",
                                                                 };
        // The comment pass runs first and claims from the // inside the quotes to the end of the
        // line, so the string pass finds no whole string left.
        QTest::newRow("ts: comments are found before strings, even inside one")
            << "ts"
            << "\"// no\" // yes" << QStringList{"comment:// no\" // yes"};
        // x1 gives no number because the digit is part of an identifier. 3.14e-2 keeps its signed
        // exponent.
        QTest::newRow("numbers: exponent, decimals, not inside identifiers")
            << "rust"
            << "3.14e-2 x1 42 7.5" << QStringList{"number:3.14e-2", "number:42", "number:7.5"};
        // Markup finds block comments but not line comments, and has no keywords, so "// not if"
        // yields nothing.
        QTest::newRow("markup: block comments, strings, numbers only")
            << "html"
            << "/* c */ <a href=\"x\">1</a> // not if"
            << QStringList{"comment:/* c */", "string:\"x\"", "number:1"};
        // CSS finds both comment styles but has no keyword list, so color and red stay plain.
        QTest::newRow("css: comments but no keywords")
            << "css"
            << "a { color: red; } // x\n/* y */" << QStringList{"comment:// x", "comment:/* y */"};
        // $X inside the quotes stays part of one string, and echo counts as a shell keyword.
        QTest::newRow("shell") << "bash"
                               << "if [ -n \"$X\" ]; then echo 2; fi # end"
                               << QStringList{"keyword:if", "string:\"$X\"", "keyword:then", "keyword:echo",
                                              "number:2",   "keyword:fi",    "comment:# end"};
        QTest::newRow("ruby") << "rb"
                              << "def x; nil end" << QStringList{"keyword:def", "keyword:nil", "keyword:end"};
        QTest::newRow("go") << "go"
                            << "func f() { defer g() }" << QStringList{"keyword:func", "keyword:defer"};
        // An unknown tag gives no tokens at all, not even comments or numbers.
        QTest::newRow("unknown tag: nothing") << "cpp"
                                              << "int x = 1; // c" << QStringList{};
        // A leading space makes the tag unknown, because tags are not trimmed.
        QTest::newRow("untrimmed tag: nothing") << " js"
                                                << "let x = 1" << QStringList{};
        QTest::newRow("empty code") << "js"
                                    << "" << QStringList{};
    }
    void tokens() {
        QFETCH(QString, tag);
        QFETCH(QString, code);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(code, tag), expected);
    }

    // Uses the Language overload and leaves the result unsorted. In text order the tokens would be
    // keyword let, number 1, comment, string; the expected list is the recording order of the
    // passes instead.
    void recordingOrderFollowsPasses() {
        // Comments first, then strings, numbers, keywords, keys: each pass after the previous.
        const auto tokens =
            SyntaxHighlighter::tokens(QStringLiteral("let a = 1 // c\n\"s\""), Language::Swift);
        QList<TokenKind> kinds;
        for (const auto& t : tokens) {
            kinds << t.kind;
        }
        QCOMPARE(kinds, (QList<TokenKind>{TokenKind::Comment, TokenKind::String, TokenKind::Number,
                                          TokenKind::Keyword}));
    }

    // Both an empty optional and an optional holding an empty string give no tokens, even though
    // the code contains a keyword.
    void absentOrEmptyTagGivesNoTokens() {
        QVERIFY(SyntaxHighlighter::tokens(QStringLiteral("let x"), std::optional<QString>()).isEmpty());
        QVERIFY(
            SyntaxHighlighter::tokens(QStringLiteral("let x"), std::optional<QString>(QString())).isEmpty());
    }

    // The string colour is compared exactly. The base font must be 11 pixels and either
    // fixed-pitch or hinted as monospace.
    void colours() {
        QCOMPARE(SyntaxHighlighter::color(TokenKind::String), QColor::fromRgbF(0.83f, 0.40f, 0.36f));
        QCOMPARE(SyntaxHighlighter::baseFormat().font().pixelSize(), 11);
        QVERIFY(SyntaxHighlighter::baseFormat().font().fixedPitch() ||
                SyntaxHighlighter::baseFormat().font().styleHint() == QFont::Monospace);
    }
};

// QTEST_MAIN supplies main. The moc include after it is needed because this Q_OBJECT class is
// declared inside the .cpp file.
QTEST_MAIN(TestSyntaxHighlighter)
#include "tst_syntaxhighlighter.moc"
