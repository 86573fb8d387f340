/*
 * Shows a run of tool calls in one of two forms. With exactly one call it is a lone ToolDetailRow;
 * otherwise it is a group, a header with a chevron and a summary over a guided list of
 * ToolDetailRows that is revealed on expand. setTools switches between the forms. In group form it
 * reuses existing rows by call id, so each keeps its expanded state, deletes rows whose ids are
 * gone and reorders the layout to match the new calls. The constructor ends on an empty list,
 * which leaves the row in group form reading "Ran 0 tools".
 */
#include "chat/ToolGroupRow.h"

#include "chat/ChevronIcon.h"
#include "chat/MessageList.h"
#include "chat/PlainRowButton.h"
#include "chat/ToolDetailRow.h"
#include "ui/RevealAnimation.h"
#include "ui/Style.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quelm {

namespace {

// The list of rows with its guide line along the leading edge.
class GuidedList : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // A one-pixel line down the left edge, inside the 12 px left margin that the rows are laid
        // out after.
        p.fillRect(QRect(0, 0, 1, height()), Style::primary(0.08));
    }
};

} // namespace

ToolGroupRow::ToolGroupRow(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("toolGroupRow"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_group = new QWidget(this);
    auto* groupLayout = new QVBoxLayout(m_group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(2);
    auto* header = new PlainRowButton(m_group);
    m_header = header;
    m_header->setObjectName(QStringLiteral("toolGroupHeader"));
    m_chevron = new ChevronIcon(header);
    m_summary = new QLabel(header);
    m_summary->setObjectName(QStringLiteral("toolGroupSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setFont(Style::font(12));
    Style::setTextColor(m_summary, Style::secondary());
    header->addWidget(m_chevron);
    header->addWidget(m_summary);
    header->row()->addStretch(1);
    groupLayout->addWidget(m_header);
    connect(m_header, &QAbstractButton::clicked, this, [this] {
        MessageList::holdPlaceOf(this);
        toggle();
    });

    m_list = new GuidedList(m_group);
    m_list->setObjectName(QStringLiteral("toolGroupList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(12, 0, 0, 0);
    m_listLayout->setSpacing(2);
    m_list->hide();
    m_reveal = new RevealAnimation(m_list);
    groupLayout->addWidget(m_list);
    m_layout->addWidget(m_group);

    setTools({});
}

QString ToolGroupRow::summary(const QList<ToolCall>& tools) {
    const auto count = tools.size();
    const bool running = std::any_of(tools.begin(), tools.end(),
                                     [](const ToolCall& t) { return t.state == ToolState::Running; });
    // Running takes precedence over failures: three calls with one running and one failed read
    // "Running 3 tools…".
    if (running) {
        return tr("Running %1 tools…").arg(count);
    }
    const auto failed = std::count_if(tools.begin(), tools.end(),
                                      [](const ToolCall& t) { return t.state == ToolState::Failed; });
    if (failed > 0) {
        // For example, four calls with one failed give "4 tools (1 failed)".
        return tr("%1 tools (%2 failed)").arg(count).arg(failed);
    }
    return tr("Ran %1 tools").arg(count);
}

QString ToolGroupRow::headerText() const {
    return m_summary->text();
}

void ToolGroupRow::setExpanded(bool expanded) {
    if (m_expanded == expanded) {
        return;
    }
    m_expanded = expanded;
    m_chevron->setExpanded(expanded);
    // A single call has its own row outside the list, so the list is not revealed; the flag is
    // still kept for when the run grows.
    m_reveal->setShown(expanded && m_tools.size() != 1);
}

void ToolGroupRow::setTools(const QList<ToolCall>& tools) {
    m_tools = tools;
    if (tools.size() == 1) {
        // One call shows its own row; its expanded flag lives as long as the run stays single.
        if (m_single) {
            // m_rowOrder keeps its rows while the group is hidden, so they can be matched again if
            // the run grows.
            m_single->setTool(tools.first());
        } else {
            m_single = new ToolDetailRow(tools.first(), this);
            m_layout->addWidget(m_single);
        }
        m_group->hide();
        return;
    }
    if (m_single) {
        // Leaving single form deletes that row, so its expanded state does not carry over into the
        // group.
        delete m_single;
        m_single = nullptr;
    }
    m_group->show();
    const QString text = summary(tools);
    m_summary->setText(text);
    m_header->setAccessibleName(text);

    // Rows are matched by call id (in order, should an id repeat), so their flags survive.
    QHash<QString, QList<ToolDetailRow*>> pool;
    for (ToolDetailRow* row : std::as_const(m_rowOrder)) {
        // Rows sharing an id stay in their old order within their list, and takeFirst hands them
        // out in that order.
        pool[row->tool().callID].append(row);
    }
    QList<ToolDetailRow*> order;
    for (const ToolCall& call : tools) {
        auto& candidates = pool[call.callID];
        ToolDetailRow* row = nullptr;
        if (!candidates.isEmpty()) {
            row = candidates.takeFirst();
            row->setTool(call);
        } else {
            row = new ToolDetailRow(call, m_list);
        }
        order.append(row);
    }
    // Rows left in the pool no longer match any call and are deleted, which also takes them out of
    // the layout.
    for (const auto& leftovers : std::as_const(pool)) {
        qDeleteAll(leftovers);
    }
    for (int i = 0; i < order.size(); ++i) {
        // New rows are not yet in the layout (index -1) and get inserted here. Working from the
        // top, each move settles row i, and rows already at their index stay put.
        if (m_listLayout->indexOf(order[i]) != i) {
            m_listLayout->removeWidget(order[i]);
            m_listLayout->insertWidget(i, order[i]);
        }
    }
    m_rowOrder = order;
    // Applies the expanded state again to the list now that its rows have been rebuilt.
    m_reveal->setShown(m_expanded, false);
}

} // namespace quelm
