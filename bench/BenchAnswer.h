#pragma once

// The answers the rendering benchmarks share: sections of a heading, prose with a link, a nested
// list, a table every fourth section and a code block in each, repeated to the size asked for.

#include <QString>

namespace quelm::bench {

// At least `characters` long, ending after a whole section.
inline QString markdownAnswer(qsizetype characters) {
    QString s;
    int section = 0;
    while (s.size() < characters) {
        ++section;
        s += QStringLiteral("## Step %1: configure the service\n\n").arg(section);
        s += QStringLiteral(
            "The deploy script reads **two** settings from `config.json` and checks them against "
            "the [schema](https://example.com/schema) before anything ships. If a value is missing "
            "it falls back to the default, and *warns* once per run.\n\n");
        s += QStringLiteral("- Check the region\n- Check the replicas\n  - at least `2` in production\n"
                            "- Tag the release\n\n");
        if (section % 4 == 1) {
            s += QStringLiteral("| Setting | Type | Default |\n|:--|:--:|--:|\n");
            for (int r = 0; r < 8; ++r) {
                s += QStringLiteral("| `key_%1` | string | value %1 |\n").arg(r);
            }
            s += QLatin1Char('\n');
        }
        s += QStringLiteral("```js\n");
        for (int l = 0; l < 12; ++l) {
            s += QStringLiteral("const value%1 = await load(\"key_%1\", { retries: %1 }); // step %2\n")
                     .arg(l)
                     .arg(section);
        }
        s += QStringLiteral("```\n\n> Rollbacks take about five minutes; keep the previous image.\n\n");
    }
    return s;
}

// About 100 KB.
inline QString longAnswer() {
    static const QString text = markdownAnswer(100 * 1024);
    return text;
}

} // namespace quelm::bench
