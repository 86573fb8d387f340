#pragma once

#include <QAbstractButton>

namespace quelm {

// The follow-up the agent suggested, as a capsule with a light bulb; one tap sends it.
class PromptSuggestionChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit PromptSuggestionChip(QWidget* parent = nullptr);

    // The agent's words, shown and read out as written: the button's own text stays empty, as
    // an "&" in it would turn the next letter into a window-wide Alt shortcut.
    void setSuggestion(const QString& suggestion);
    QString suggestion() const { return m_suggestion; }
    QString displayedText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_suggestion;
};

} // namespace quelm
