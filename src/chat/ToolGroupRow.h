#pragma once

#include "conversation/ToolCall.h"

#include <QList>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace quelm {

class ChevronIcon;
class RevealAnimation;
class ToolDetailRow;

// A run of consecutive tool calls: one summary line that expands into a row per call, or
// the call's own row when the run holds exactly one. Updates in place: the expanded flags
// of the group and of its rows (by call id) survive new tool states.
class ToolGroupRow : public QWidget {
    Q_OBJECT
public:
    explicit ToolGroupRow(QWidget* parent = nullptr);

    // The height a row of the transcript reserves for `tools` calls before it is built: a
    // header's height per call, which leans towards groups that were left open.
    static int estimateHeight(qsizetype tools) { return int(tools) * kEstimatePerTool; }

    void setTools(const QList<ToolCall>& tools);
    const QList<ToolCall>& tools() const { return m_tools; }

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!m_expanded); }

    // "Running %d tools…", "%d tools (%d failed)" or "Ran %d tools".
    static QString summary(const QList<ToolCall>& tools);

    QAbstractButton* headerButton() const { return m_header; }
    QString headerText() const;
    // The row shown in place of the summary when the run holds one call.
    ToolDetailRow* singleRow() const { return m_single; }
    // The rows of the expanded list, in order.
    QList<ToolDetailRow*> rows() const { return m_rowOrder; }

private:
    static constexpr int kEstimatePerTool = 34;

    QList<ToolCall> m_tools;
    bool m_expanded = false;

    QWidget* m_group;
    QAbstractButton* m_header;
    ChevronIcon* m_chevron;
    QLabel* m_summary;
    QWidget* m_list;
    RevealAnimation* m_reveal;
    QVBoxLayout* m_listLayout;
    QList<ToolDetailRow*> m_rowOrder;
    ToolDetailRow* m_single = nullptr;
    QVBoxLayout* m_layout;
};

} // namespace quelm
