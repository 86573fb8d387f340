/*
 * Finds the coloured spans of a code text by running regular-expression passes over it in a fixed
 * order and returning what each pass records. The patterns are compiled once per process as
 * function statics, the keyword ones built from the word lists that keywords() gives. tokens()
 * picks the passes for a language, and runPass() feeds each match through one shared Claimed set:
 * comment passes record without checking it, and every later pass drops a match that touches
 * characters already claimed. prepareInBackground() only builds those statics early, and
 * language() turns a fence tag into the Language that drives the choice.
 */
#include "markdown/SyntaxHighlighter.h"

#include "ui/Style.h"

#include <QHash>
#include <QRegularExpression>
#include <QThreadPool>

#include <map>

namespace quelm {

namespace {

using Language = SyntaxHighlighter::Language;
using TokenKind = SyntaxHighlighter::TokenKind;
using Token = SyntaxHighlighter::Token;

// \w, \d, \s and \b follow Unicode, as the patterns were written for a Unicode-aware engine.
constexpr auto kOptions = QRegularExpression::UseUnicodePropertiesOption;

// A character that "." matches there: anything but a line terminator, which for that
// engine includes the vertical tab and the form feed.
#define QUELM_DOT "[^\\n\\x{0B}\\x{0C}\\r\\x{85}\\x{2028}\\x{2029}]"

// optimize() compiles the pattern now, and JIT-compiles it where available, so the first match
// does not pay for it.
QRegularExpression compile(const QString& pattern) {
    QRegularExpression re(pattern, kOptions);
    re.optimize();
    return re;
}

// Runs up to the newline but not over it, so a comment ends with its line.
const QRegularExpression& slashLineComment() {
    static const QRegularExpression re = compile(QStringLiteral("//[^\\n]*"));
    return re;
}

const QRegularExpression& hashLineComment() {
    static const QRegularExpression re = compile(QStringLiteral("#[^\\n]*"));
    return re;
}

// The lazy loop stops at the first closing marker; an opening marker with no close matches
// nothing.
const QRegularExpression& blockComment() {
    static const QRegularExpression re = compile(QStringLiteral("/\\*[\\s\\S]*?\\*/"));
    return re;
}

// All three alternatives are captured, but runPass reads group 0, so the token includes the
// quotes: "a\"b" is one token of six characters. Strings may span lines, since the character class
// also takes newlines.
const QRegularExpression& stringPattern() {
    // Possessive loops: the two alternatives never both apply, so giving characters back
    // cannot produce a match, and long strings need no backtracking stack.
    static const QRegularExpression re = compile(QStringLiteral("(\"(?:\\\\" QUELM_DOT "|[^\"\\\\])*+\")"
                                                                "|('(?:\\\\" QUELM_DOT "|[^'\\\\])*+')"
                                                                "|(`(?:\\\\" QUELM_DOT "|[^`\\\\])*+`)"));
    return re;
}

// Word boundaries on both sides: "x1" gives nothing, "1.5e3" gives one token, and "1." gives only
// "1", because a point needs a digit after it.
const QRegularExpression& numberPattern() {
    static const QRegularExpression re = compile(QStringLiteral("\\b\\d+(?:\\.\\d+)?(?:[eE][+-]?\\d+)?\\b"));
    return re;
}

// Multi-line anchor: leading spaces, tabs and dashes (list items) and an optional quote are
// skipped, and group 1 holds the bare name, so "  - name: 1" records "name".
const QRegularExpression& keyPattern() {
    static const QRegularExpression re =
        compile(QStringLiteral("(?m)^[ \\t-]*\"?([A-Za-z_][A-Za-z0-9_-]*)\"?\\s*:"));
    return re;
}

// Whole-word keyword matches never overlap, so one alternation finds exactly what one
// pass per keyword would.
const QRegularExpression* keywordPattern(Language language) {
    // Built once, keyed by the enum's integer value; a language whose list is empty has no entry,
    // so the lookup below gives null for it.
    static const auto table = [] {
        QHash<int, QRegularExpression> t;
        for (int i = 0; i < int(Language::Other); ++i) {
            const QStringList words = SyntaxHighlighter::keywords(Language(i));
            if (words.isEmpty()) {
                continue;
            }
            QStringList escaped;
            for (const QString& w : words) {
                escaped << QRegularExpression::escape(w);
            }
            // Json, for one, becomes \b(?:true|false|null)\b.
            t.insert(i, compile(QStringLiteral("\\b(?:%1)\\b").arg(escaped.join(QLatin1Char('|')))));
        }
        return t;
    }();
    const auto it = table.constFind(int(language));
    // The pointer is into a static table that is never changed again, so it stays valid for the
    // life of the process.
    return it == table.constEnd() ? nullptr : &*it;
}

// The characters claimed so far, as disjoint intervals (start -> end).
class Claimed {
public:
    // Spans are half-open, so with {2->5} stored, (5,7) does not overlap and (4,6) does.
    // upper_bound finds the first span starting after start: the span before it overlaps if it
    // ends after start, and the one found overlaps if it begins before end.
    bool overlaps(qsizetype start, qsizetype end) const {
        if (m_spans.empty() || start >= end) {
            return false;
        }
        auto it = m_spans.upper_bound(start);
        if (it != m_spans.begin()) {
            auto prev = std::prev(it);
            if (prev->second > start) {
                return true;
            }
        }
        return it != m_spans.end() && it->first < end;
    }

    // Merges spans that touch as well as those that overlap: {2->5} plus (5,8) leaves one span
    // {2->8}, keeping the map disjoint.
    void add(qsizetype start, qsizetype end) {
        if (start >= end) {
            return;
        }
        auto it = m_spans.upper_bound(start);
        if (it != m_spans.begin()) {
            auto prev = std::prev(it);
            if (prev->second >= start) {
                start = prev->first;
                end = std::max(end, prev->second);
                it = m_spans.erase(prev);
            }
        }
        while (it != m_spans.end() && it->first <= end) {
            end = std::max(end, it->second);
            it = m_spans.erase(it);
        }
        m_spans.emplace(start, end);
    }

private:
    std::map<qsizetype, qsizetype> m_spans;
};

// compare false records every match without looking at the claimed set; either way each recorded
// match is claimed, so later passes see it.
void runPass(const QRegularExpression& re, const QString& code, int group, TokenKind kind, bool compare,
             Claimed& claimed, QList<Token>& out) {
    if (!re.isValid()) {
        return;
    }
    auto it = re.globalMatch(code);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Falls back to the whole match when the pattern has fewer groups than asked for.
        const int g = group <= re.captureCount() ? group : 0;
        const qsizetype start = m.capturedStart(g);
        // A group that took no part in the match has start -1.
        if (start < 0) {
            continue;
        }
        const qsizetype end = m.capturedEnd(g);
        if (compare && claimed.overlaps(start, end)) {
            continue;
        }
        claimed.add(start, end);
        out.append(Token{start, end - start, kind});
    }
}

} // namespace

// Lower-cased but not trimmed: "JS" is Javascript, " js" is Other.
SyntaxHighlighter::Language SyntaxHighlighter::language(const QString& tag) {
    static const QHash<QString, Language> table = {
        {QStringLiteral("swift"), Language::Swift},
        {QStringLiteral("js"), Language::Javascript},
        {QStringLiteral("javascript"), Language::Javascript},
        {QStringLiteral("mjs"), Language::Javascript},
        {QStringLiteral("cjs"), Language::Javascript},
        {QStringLiteral("ts"), Language::Typescript},
        {QStringLiteral("typescript"), Language::Typescript},
        {QStringLiteral("tsx"), Language::Typescript},
        {QStringLiteral("jsx"), Language::Typescript},
        {QStringLiteral("json"), Language::Json},
        {QStringLiteral("jsonc"), Language::Json},
        {QStringLiteral("sh"), Language::Shell},
        {QStringLiteral("bash"), Language::Shell},
        {QStringLiteral("zsh"), Language::Shell},
        {QStringLiteral("shell"), Language::Shell},
        {QStringLiteral("yaml"), Language::Yaml},
        {QStringLiteral("yml"), Language::Yaml},
        {QStringLiteral("py"), Language::Python},
        {QStringLiteral("python"), Language::Python},
        {QStringLiteral("html"), Language::Markup},
        {QStringLiteral("xml"), Language::Markup},
        {QStringLiteral("vue"), Language::Markup},
        {QStringLiteral("svelte"), Language::Markup},
        {QStringLiteral("css"), Language::Css},
        {QStringLiteral("scss"), Language::Css},
        {QStringLiteral("sass"), Language::Css},
        {QStringLiteral("rb"), Language::Ruby},
        {QStringLiteral("ruby"), Language::Ruby},
        {QStringLiteral("go"), Language::Go},
        {QStringLiteral("golang"), Language::Go},
        {QStringLiteral("rs"), Language::Rust},
        {QStringLiteral("rust"), Language::Rust},
    };
    return table.value(tag.toLower(), Language::Other);
}

QStringList SyntaxHighlighter::keywords(Language language) {
    // The lists are single-space separated, so no entry comes out empty.
    auto split = [](const char* words) { return QString::fromLatin1(words).split(QLatin1Char(' ')); };
    switch (language) {
    case Language::Swift:
        return split(
            "import let var func class struct enum protocol extension if else guard switch case default "
            "for while in return throw throws try catch async await do true false nil self Self init "
            "deinit public private internal fileprivate static final lazy weak unowned actor typealias "
            "where is as");
    case Language::Javascript:
    case Language::Typescript:
        return split("import from export default const let var function class if else switch case for while "
                     "return throw try catch finally async await new this super extends implements interface "
                     "type enum true false null undefined void typeof instanceof of in as readonly public "
                     "private protected");
    case Language::Json:
        return split("true false null");
    case Language::Shell:
        return split("if then else fi for in do done while case esac function return export echo set unset "
                     "local readonly");
    case Language::Yaml:
        return split("true false null yes no on off");
    case Language::Python:
        return split("def class import from as if elif else for while in return yield lambda with try except "
                     "finally raise pass break continue True False None and or not is async await");
    case Language::Ruby:
        return split("def end class module if elsif else unless case when while until for do return yield "
                     "begin rescue ensure true false nil self require include extend");
    case Language::Go:
        return split(
            "package import func var const type struct interface map chan go defer if else for range "
            "switch case default return break continue true false nil");
    case Language::Rust:
        return split(
            "fn let mut const static struct enum impl trait pub use mod if else match for while loop "
            "return break continue true false self Self as async await move ref");
    // These three have no keywords, so keywordPattern has no alternation for them.
    case Language::Markup:
    case Language::Css:
    case Language::Other:
        break;
    }
    return {};
}

QList<SyntaxHighlighter::Token> SyntaxHighlighter::tokens(const QString& code, Language language) {
    QList<Token> out;
    // Other has no passes, and an empty text has nothing to match.
    if (language == Language::Other || code.isEmpty()) {
        return out;
    }
    Claimed claimed;
    // First the line-comment style: slashes for C-like languages and Css, a hash for Shell, Yaml,
    // Python and Ruby; Json and Markup have none.
    switch (language) {
    case Language::Swift:
    case Language::Javascript:
    case Language::Typescript:
    case Language::Css:
    case Language::Go:
    case Language::Rust:
        runPass(slashLineComment(), code, 0, TokenKind::Comment, false, claimed, out);
        break;
    case Language::Shell:
    case Language::Yaml:
    case Language::Python:
    case Language::Ruby:
        runPass(hashLineComment(), code, 0, TokenKind::Comment, false, claimed, out);
        break;
    default:
        break;
    }
    switch (language) {
    case Language::Swift:
    case Language::Javascript:
    case Language::Typescript:
    case Language::Markup:
    case Language::Css:
    case Language::Go:
    case Language::Rust:
        // Block comments run with the check off, like line comments, so both comment passes record
        // whatever they match.
        runPass(blockComment(), code, 0, TokenKind::Comment, false, claimed, out);
        break;
    default:
        break;
    }
    // From here on the check is on, so a quote inside a comment starts no string, and a number
    // inside a string is no number.
    runPass(stringPattern(), code, 0, TokenKind::String, true, claimed, out);
    runPass(numberPattern(), code, 0, TokenKind::Number, true, claimed, out);
    if (const QRegularExpression* keywords = keywordPattern(language)) {
        runPass(*keywords, code, 0, TokenKind::Keyword, true, claimed, out);
    }
    // Keys run last: a quoted key the string pass already took stays a String token, so only
    // unquoted names become Key tokens.
    if (language == Language::Json || language == Language::Yaml) {
        runPass(keyPattern(), code, 1, TokenKind::Key, true, claimed, out);
    }
    return out;
}

void SyntaxHighlighter::prepareInBackground() {
    // Compiling (and JIT-compiling) the keyword alternations of every language is most of the
    // first colouring's cost; the patterns are function statics, so whichever thread gets there
    // first builds them and the other waits for it.
    static const bool started = [] {
        QThreadPool::globalInstance()->start([] {
            slashLineComment();
            hashLineComment();
            blockComment();
            stringPattern();
            numberPattern();
            keyPattern();
            // Other has no entry of its own, but the call builds the whole keyword table.
            keywordPattern(Language::Other);
        });
        return true;
    }();
    Q_UNUSED(started);
}

QList<SyntaxHighlighter::Token> SyntaxHighlighter::tokens(const QString& code,
                                                          const std::optional<QString>& tag) {
    // An absent or empty tag gives no tokens before any lookup is made.
    if (!tag || tag->isEmpty()) {
        return {};
    }
    return tokens(code, language(*tag));
}

QColor SyntaxHighlighter::color(TokenKind kind) {
    switch (kind) {
    case TokenKind::Comment:
        return QColor::fromRgbF(0.55f, 0.60f, 0.66f);
    case TokenKind::String:
        return QColor::fromRgbF(0.83f, 0.40f, 0.36f);
    case TokenKind::Number:
        return QColor::fromRgbF(0.40f, 0.55f, 0.85f);
    case TokenKind::Keyword:
        return QColor::fromRgbF(0.66f, 0.41f, 0.78f);
    case TokenKind::Key:
        return QColor::fromRgbF(0.36f, 0.61f, 0.78f);
    }
    // Reached only for a value outside the enumerators above, and gives an invalid colour.
    return {};
}

QTextCharFormat SyntaxHighlighter::baseFormat() {
    QTextCharFormat format;
    format.setFont(Style::monoFont(11));
    format.setForeground(Style::primary(0.88));
    return format;
}

} // namespace quelm
