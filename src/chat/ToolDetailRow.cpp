/*
 * Shows one tool call as a clickable header with a details area revealed below it. updateHeader
 * makes the header's spinner or status icon and its name follow the call's state; it runs on
 * construction and on every setTool. The details area's code blocks are created the first time the
 * row is expanded. After that, updateDetails updates them in place whenever the call changes while
 * the row is expanded, so a collapsed row keeps older content until it opens again. Clicking the
 * header calls MessageList::holdPlaceOf on the row before toggling, and RevealAnimation shows or
 * hides the details.
 */
#include "chat/ToolDetailRow.h"

#include "chat/ChevronIcon.h"
#include "chat/MessageList.h"
#include "chat/PlainRowButton.h"
#include "markdown/ToolCodeBlock.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/RevealAnimation.h"
#include "ui/Spinner.h"
#include "ui/Style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quelm {

ToolDetailRow::ToolDetailRow(const ToolCall& tool, QWidget* parent)
    : QWidget(parent)
    , m_tool(tool) {
    setObjectName(QStringLiteral("toolDetailRow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto* button = new PlainRowButton(this);
    m_button = button;
    m_button->setObjectName(QStringLiteral("toolRowButton"));
    m_chevron = new ChevronIcon(button);
    m_spinner = new Spinner(12, button);
    m_statusIcon = new QLabel(button);
    m_statusIcon->setFixedSize(12, 12);
    m_statusIcon->setAlignment(Qt::AlignCenter);
    m_name = new ElidedLabel(Qt::ElideMiddle, button);
    m_name->setObjectName(QStringLiteral("toolName"));
    m_name->setFont(Style::monoFont(12));
    Style::setTextColor(m_name, Style::secondary());
    button->addWidget(m_chevron);
    button->addWidget(m_spinner);
    button->addWidget(m_statusIcon);
    button->addWidget(m_name, 1);
    layout->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        MessageList::holdPlaceOf(this);
        toggle();
    });

    m_details = new QWidget(this);
    m_details->setObjectName(QStringLiteral("toolDetails"));
    m_detailsLayout = new QVBoxLayout(m_details);
    m_detailsLayout->setContentsMargins(16, 0, 0, 4);
    m_detailsLayout->setSpacing(6);
    // The details start hidden, matching m_expanded being false.
    m_details->hide();
    m_reveal = new RevealAnimation(m_details);
    layout->addWidget(m_details);

    updateHeader();
}

QString ToolDetailRow::statusWord(ToolState state) {
    switch (state) {
    case ToolState::Running:
        return QStringLiteral("running");
    case ToolState::Completed:
        return QStringLiteral("completed");
    case ToolState::Failed:
        return QStringLiteral("failed");
    }
    // Reached only for a value outside the three states, and gives an empty word.
    return {};
}

QString ToolDetailRow::accessibleLabel() const {
    //: Tool row accessibility label: tool name and status word
    return tr("Tool %1 — %2").arg(m_tool.name, statusWord(m_tool.state));
}

void ToolDetailRow::setTool(const ToolCall& tool) {
    m_tool = tool;
    updateHeader();
    // A collapsed row skips its details; setExpanded fills them in when the row opens.
    if (m_expanded) {
        updateDetails();
    }
}

void ToolDetailRow::setExpanded(bool expanded) {
    if (m_expanded == expanded) {
        return;
    }
    m_expanded = expanded;
    m_chevron->setExpanded(expanded);
    // The details are brought up to date before the reveal starts, so they open showing the
    // current call.
    if (expanded) {
        updateDetails();
    }
    m_reveal->setShown(expanded);
}

QList<ToolCodeBlock*> ToolDetailRow::detailBlocks() const {
    QList<ToolCodeBlock*> out;
    if (!m_expanded) {
        return out;
    }
    // A block is listed only if it exists and is not hidden, parameters first and then the
    // outcome, which is also their order in the layout.
    if (m_parameters && !m_parameters->isHidden()) {
        out << m_parameters;
    }
    if (m_outcome && !m_outcome->isHidden()) {
        out << m_outcome;
    }
    return out;
}

void ToolDetailRow::updateHeader() {
    m_name->setText(m_tool.name);
    m_spinner->setVisible(m_tool.state == ToolState::Running);
    m_statusIcon->setVisible(m_tool.state != ToolState::Running);
    // A running call shows only the spinner. The pixmap is set only for Completed and Failed; for
    // any other state the icon keeps the pixmap it already had.
    if (m_tool.state == ToolState::Completed) {
        m_statusIcon->setPixmap(Icons::pixmap(QStringLiteral("checkmark.circle.fill"), 11, Style::green()));
    } else if (m_tool.state == ToolState::Failed) {
        m_statusIcon->setPixmap(Icons::pixmap(QStringLiteral("xmark.circle.fill"), 11, Style::red()));
    }
    m_button->setAccessibleName(accessibleLabel());
}

void ToolDetailRow::updateDetails() {
    if (!m_tool.inputJSON.isEmpty()) {
        if (!m_parameters) {
            m_parameters = new ToolCodeBlock(QStringLiteral("Parameters"), m_tool.inputJSON, false,
                                             std::nullopt, m_details);
            // Parameters are inserted at the top, so they land above an outcome block that was
            // created earlier while the input was empty.
            m_detailsLayout->insertWidget(0, m_parameters);
        }
        // The text is set on every pass, even right after creation, so later changes to the input
        // show.
        m_parameters->setText(m_tool.inputJSON);
        m_parameters->show();
    } else if (m_parameters) {
        m_parameters->hide();
    }
    // The error wins over the output whenever it is present, even empty.
    std::optional<std::pair<QString, QString>> outcome;
    bool isError = false;
    // errorText is optional, so an empty string that is present still counts as an error.
    if (m_tool.errorText) {
        outcome = {QStringLiteral("Error"), *m_tool.errorText};
        isError = true;
    } else if (!m_tool.outputJSON.isEmpty()) {
        outcome = {QStringLiteral("Result"), m_tool.outputJSON};
    }
    if (outcome) {
        if (!m_outcome) {
            // The block is created once and then retitled, so the same block switches between
            // Result and Error as the call changes.
            m_outcome = new ToolCodeBlock(outcome->first, outcome->second, isError, std::nullopt, m_details);
            m_detailsLayout->addWidget(m_outcome);
        }
        m_outcome->setTitle(outcome->first);
        m_outcome->setError(isError);
        m_outcome->setText(outcome->second);
        m_outcome->show();
    } else if (m_outcome) {
        m_outcome->hide();
    }
}

} // namespace quelm
