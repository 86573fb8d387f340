#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quelm {

struct AppSettings;

// A base model the user can choose for the agent.
struct ModelOption {
    enum class Engine { claude, codex };

    QString id; // the identifier the service understands, sent unchanged
    QString label;
    Engine engine = Engine::claude;

    static QString rawValue(Engine engine);
    static std::optional<Engine> engineFromRawValue(const QString& value);

    // The 13 options in the order the pickers list them: the claude engine's, then the codex engine's.
    static const QList<ModelOption>& all();
    // "engine:id", the text both pickers compare.
    QString key() const;
    // The key the settings stand for: the codex model under provider "codex", else the claude model.
    static QString selectionKey(const QString& model, const std::optional<QString>& provider,
                                const std::optional<QString>& codexModel);
    static QString selectionKey(const AppSettings& settings);
    static std::optional<ModelOption> option(const QString& key);

    bool operator==(const ModelOption&) const = default;
};

} // namespace quelm
