#pragma once

#include <QAbstractButton>

namespace quelm {

// The follow-up the agent suggested, as a capsule with a light bulb; one tap sends it.
class PromptSuggestionChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit PromptSuggestionChip(QWidget* parent = nullptr);

    QString displayedText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quelm
