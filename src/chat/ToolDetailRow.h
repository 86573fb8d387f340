#pragma once

#include "conversation/ToolCall.h"

#include <QWidget>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace quelm {

class ChevronIcon;
class ElidedLabel;
class RevealAnimation;
class Spinner;
class ToolCodeBlock;

// One tool call: chevron, status icon and name; expands into its parameters and its result
// or error. Only displays; the call is updated by whoever owns it.
class ToolDetailRow : public QWidget {
    Q_OBJECT
public:
    explicit ToolDetailRow(const ToolCall& tool, QWidget* parent = nullptr);

    void setTool(const ToolCall& tool);
    const ToolCall& tool() const { return m_tool; }

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!m_expanded); }

    QAbstractButton* rowButton() const { return m_button; }
    // The blocks shown while expanded, in order (empty while collapsed or with nothing to show).
    QList<ToolCodeBlock*> detailBlocks() const;
    QString accessibleLabel() const;

    static QString statusWord(ToolState state);

private:
    void updateHeader();
    void updateDetails();

    ToolCall m_tool;
    bool m_expanded = false;

    QAbstractButton* m_button;
    ChevronIcon* m_chevron;
    Spinner* m_spinner;
    QLabel* m_statusIcon;
    ElidedLabel* m_name;
    QWidget* m_details;
    RevealAnimation* m_reveal;
    QVBoxLayout* m_detailsLayout;
    ToolCodeBlock* m_parameters = nullptr;
    ToolCodeBlock* m_outcome = nullptr;
};

} // namespace quelm
