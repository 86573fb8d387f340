#pragma once

#include <QTextEdit>

namespace quelm {

// A borderless plain-text field that grows with its text from minLines to maxLines and
// scrolls beyond that.
class AutoGrowTextEdit : public QTextEdit {
    Q_OBJECT
public:
    AutoGrowTextEdit(int minLines, int maxLines, QWidget* parent = nullptr);

    // Inner space between the frame and the text.
    void setTextInsets(int horizontal, int vertical);
    // Sets the text only when it differs, keeping the caret at the end after a change from
    // outside (a bound draft, an inlined attachment).
    void setPlainTextIfChanged(const QString& text);

    // Height of the text for the current width, clamped to the line limits.
    int visibleTextHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int lineHeight() const;

    int m_minLines;
    int m_maxLines;
    int m_insetH = 0;
    int m_insetV = 0;
    int m_lastHeight = -1;
};

} // namespace quelm
