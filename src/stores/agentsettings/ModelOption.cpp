/*
 * Maps the two engines to and from their wire words and holds the fixed list of models a user can
 * pick. It also builds the "engine:id" text that ties a saved setting to a listed option. key()
 * and selectionKey() produce the same form, so settings match an option only when both the engine
 * word and the id agree exactly. option() looks that text up in all() and returns nullopt when
 * nothing matches.
 */
#include "stores/agentsettings/ModelOption.h"

#include "stores/agentsettings/AppSettings.h"

namespace quelm {

// Anything other than codex yields "claude". With two enumerators, this covers both.
QString ModelOption::rawValue(Engine engine) {
    return engine == Engine::codex ? QStringLiteral("codex") : QStringLiteral("claude");
}

// The inverse of rawValue. The comparison is case-sensitive, and any other text, including
// "Codex", gives nullopt rather than a default engine.
std::optional<ModelOption::Engine> ModelOption::engineFromRawValue(const QString& value) {
    if (value == QLatin1String("claude")) {
        return Engine::claude;
    }
    if (value == QLatin1String("codex")) {
        return Engine::codex;
    }
    return std::nullopt;
}

const QList<ModelOption>& ModelOption::all() {
    // A function-local static: built once, and its construction is safe against a concurrent first use.
    static const QList<ModelOption> options = [] {
        QList<ModelOption> list{
            {QStringLiteral("claude-fable-5"), QStringLiteral("Claude Fable 5"), Engine::claude},
            {QStringLiteral("claude-opus-4-8"), QStringLiteral("Claude Opus 4.8"), Engine::claude},
            {QStringLiteral("claude-opus-4-7"), QStringLiteral("Claude Opus 4.7"), Engine::claude},
            {QStringLiteral("claude-opus-4-6"), QStringLiteral("Claude Opus 4.6"), Engine::claude},
            {QStringLiteral("claude-sonnet-4-6"), QStringLiteral("Claude Sonnet 4.6"), Engine::claude},
            {QStringLiteral("claude-haiku-4-5"), QStringLiteral("Claude Haiku 4.5"), Engine::claude},
            {QStringLiteral("deepseek-v4-pro"), QStringLiteral("DeepSeek V4 Pro"), Engine::claude},
            {QStringLiteral("glm-5.2[1m]"), QStringLiteral("GLM 5.2 (1M)"), Engine::claude},
            {QStringLiteral("glm-5.2"), QStringLiteral("GLM 5.2"), Engine::claude},
        };
        // Appended after the claude-engine entries, so the list keeps that engine's options first
        // and the codex ones after them.
        list.append({
            {QStringLiteral("gpt-5.5"), QStringLiteral("GPT-5.5"), Engine::codex},
            {QStringLiteral("gpt-5.4"), QStringLiteral("GPT-5.4"), Engine::codex},
            {QStringLiteral("fugu"), QStringLiteral("Sakana Fugu"), Engine::codex},
            {QStringLiteral("fugu-ultra"), QStringLiteral("Sakana Fugu Ultra"), Engine::codex},
        });
        return list;
    }();
    return options;
}

// For example, id "gpt-5.4" with engine codex gives "codex:gpt-5.4".
QString ModelOption::key() const {
    return rawValue(engine) + QLatin1Char(':') + id;
}

// A missing provider counts as claude, and so does any provider other than "codex". For example,
// provider "codex" with no codex model gives "codex:gpt-5.5". No provider with model "glm-5.2"
// gives "claude:glm-5.2".
QString ModelOption::selectionKey(const QString& model, const std::optional<QString>& provider,
                                  const std::optional<QString>& codexModel) {
    // Exact comparison: a provider spelled in other letter case names no engine the client knows.
    if (provider.value_or(QStringLiteral("claude")) == QLatin1String("codex")) {
        return QStringLiteral("codex:") + codexModel.value_or(QStringLiteral("gpt-5.5"));
    }
    return QStringLiteral("claude:") + model;
}

QString ModelOption::selectionKey(const AppSettings& settings) {
    return selectionKey(settings.model, settings.provider, settings.codexModel);
}

// A linear scan over all(), and the first equal key wins. A key for a model the list lacks gives
// nullopt.
std::optional<ModelOption> ModelOption::option(const QString& key) {
    for (const ModelOption& o : all()) {
        if (o.key() == key) {
            return o;
        }
    }
    return std::nullopt;
}

} // namespace quelm
