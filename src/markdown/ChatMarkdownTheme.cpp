/*
 * Builds the answer Markdown theme on the first call and returns the same instance after that;
 * only the colours come from Style, and every other field keeps the struct's defaults.
 */
#include "markdown/ChatMarkdownTheme.h"

#include "ui/Style.h"

namespace quelm {

const ChatMarkdownTheme& chatMarkdownTheme() {
    static const ChatMarkdownTheme theme = [] {
        ChatMarkdownTheme t;
        t.text = Style::primary();
        t.link = Style::accentColor();
        t.inlineCodeBackground = Style::primary(0.06);
        t.quoteBar = Style::primary(0.18);
        t.quoteText = Style::secondary();
        t.codeCaption = Style::secondary();
        return t;
    }();
    return theme;
}

} // namespace quelm
