/*
 * Filters the conversation list by the typed query and shows the matches as a list of rows, or a
 * message when there are none. The selected row is held twice: as an index in the view and as a
 * row in the model, which reports it through SelectedRole so the delegate can draw the highlight.
 * The query field keeps the keyboard throughout; its event filter turns the arrow keys, Return and
 * Escape into palette actions. Choosing a row asks for the palette to go, then opens the
 * conversation.
 */
#include "shell/panels/SearchPaletteView.h"

#include "session/ConversationOpener.h"
#include "shell/sidebar/HistoryBuckets.h"
#include "ui/Icons.h"
#include "ui/PlainText.h"
#include "ui/Style.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace quelm {

namespace {

constexpr int kRowHeight = 44;

class PaletteRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every row has the same height and takes its width from the view, which is why the list can
    // use uniform item sizes.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, kRowHeight}; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The bottom pixel is left out, so two highlighted plates never touch. A 44-pixel row
        // draws in 43 pixels.
        const QRect rect = option.rect.adjusted(0, 0, 0, -1);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (index.data(SearchPaletteModel::SelectedRole).toBool()) {
            QPainterPath plate;
            plate.addRoundedRect(QRectF(rect), 8, 8);
            QColor accent = Style::accentColor();
            accent.setAlphaF(0.18);
            p->fillPath(plate, accent);
        }
        // The 12-pixel icon is centred in the row: in a 43-pixel rect it starts 15 pixels below
        // the top.
        const int iconY = rect.top() + (rect.height() - 12) / 2;
        p->drawPixmap(QRect(rect.left() + 10, iconY, 12, 12),
                      Icons::pixmap(QStringLiteral("bubble.left.and.bubble.right"), 12, Style::secondary()));
        // Text starts after a 10-pixel margin, the 12-pixel icon and a 10-pixel gap, 32 pixels
        // from the left, and keeps 10 pixels clear on the right.
        const int textLeft = rect.left() + 10 + 12 + 10;
        const int textWidth = rect.right() - 10 - textLeft;
        const QString title = index.data(Qt::DisplayRole).toString();
        const QString summary = index.data(SearchPaletteModel::SummaryRole).toString();
        const QFont titleFont = Style::font(13, QFont::Medium);
        const QFont summaryFont = Style::font(11);
        const int titleH = QFontMetrics(titleFont).height();
        const int summaryH = summary.isEmpty() ? 0 : QFontMetrics(summaryFont).height() + 1;
        // The title and the summary are centred together as one block. Without a summary, only the
        // title is centred.
        int y = rect.top() + (rect.height() - titleH - summaryH) / 2;
        p->setFont(titleFont);
        p->setPen(Style::primary());
        p->drawText(QRect(textLeft, y, textWidth, titleH), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(titleFont).elidedText(PlainText::name(title), Qt::ElideRight, textWidth));
        if (!summary.isEmpty()) {
            y += titleH + 1;
            p->setFont(summaryFont);
            p->setPen(Style::secondary());
            p->drawText(
                QRect(textLeft, y, textWidth, summaryH), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(summaryFont).elidedText(PlainText::name(summary), Qt::ElideRight, textWidth));
        }
        p->restore();
    }
};

} // namespace

void SearchPaletteModel::setResults(QList<ConversationSummary> results) {
    beginResetModel();
    m_results = std::move(results);
    endResetModel();
}

void SearchPaletteModel::setSelectedRow(int row) {
    const int old = m_selected;
    m_selected = row;
    // Both the old row and the new row are repainted. A row outside the results, such as -1 or a
    // row past the end after a reset, is skipped.
    for (int r : {old, row}) {
        if (r >= 0 && r < m_results.size()) {
            emit dataChanged(index(r), index(r), {SelectedRole});
        }
    }
}

int SearchPaletteModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_results.size());
}

QVariant SearchPaletteModel::data(const QModelIndex& index, int role) const {
    // Rows past the results can still be asked for after a reset, so they give no data.
    if (!index.isValid() || index.row() >= m_results.size()) {
        return {};
    }
    const ConversationSummary& c = m_results.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return displayTitle(c);
    case SummaryRole:
        return c.summary.value_or(QString());
    case SelectedRole:
        // The model keeps no check against the results, so a stored selection past the end selects
        // no row.
        return index.row() == m_selected;
    default:
        return {};
    }
}

SearchPaletteView::SearchPaletteView(ConversationOpener& conversations, QWidget* parent)
    : QWidget(parent)
    , m_conversations(conversations) {
    setObjectName(QStringLiteral("searchPalette"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* queryRow = new QHBoxLayout;
    queryRow->setContentsMargins(16, 14, 14, 14);
    queryRow->setSpacing(10);
    auto* glass = new QLabel(this);
    glass->setPixmap(Icons::pixmap(QStringLiteral("magnifyingglass"), 15, Style::secondary()));
    queryRow->addWidget(glass);
    m_query = new QLineEdit(this);
    m_query->setObjectName(QStringLiteral("paletteQuery"));
    m_query->setFrame(false);
    m_query->setFont(Style::font(15));
    m_query->setPlaceholderText(tr("Search conversations…"));
    QPalette queryPalette = m_query->palette();
    queryPalette.setColor(QPalette::Base, Qt::transparent);
    m_query->setPalette(queryPalette);
    // The view takes the query field's keys first, so the arrows, Return and Escape never reach
    // the line edit.
    m_query->installEventFilter(this);
    queryRow->addWidget(m_query, 1);
    layout->addLayout(queryRow);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, Style::primary(0.3 * 0.15));
    divider->setPalette(dividerPalette);
    layout->addWidget(divider);

    m_stack = new QStackedWidget(this);
    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("paletteEmpty"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(Style::font(12));
    m_empty->setMinimumHeight(120);
    Style::setTextColor(m_empty, Style::secondary());
    m_stack->addWidget(m_empty);
    m_model = new SearchPaletteModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("paletteResults"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new PaletteRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // The list never takes selection or focus: the highlight comes from SelectedRole, and the
    // keyboard stays in the query field.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSpacing(0);
    m_list->setContentsMargins(6, 6, 6, 6);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    m_stack->addWidget(m_list);
    layout->addWidget(m_stack, 1);

    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        // The clicked row becomes the selection first, because openSelected opens whatever the
        // index holds.
        setSelectedIndex(index.row());
        openSelected();
    });
    connect(m_query, &QLineEdit::textChanged, this, [this] {
        // refresh reapplies the old index; the call after it moves the selection to the first
        // match.
        refresh();
        setSelectedIndex(0);
    });
    // A change to the conversation list refilters with the same query and keeps the current index.
    connect(&m_conversations, &ConversationOpener::conversationsChanged, this, [this] { refresh(); });
    refresh();
}

QString SearchPaletteView::query() const {
    return m_query->text();
}

void SearchPaletteView::setQuery(const QString& query) {
    m_query->setText(query);
}

QString SearchPaletteView::emptyText() const {
    return m_stack->currentWidget() == m_empty ? m_empty->text() : QString();
}

void SearchPaletteView::refresh() {
    // A missing conversation list counts as an empty one.
    m_model->setResults(filteredConversations(m_conversations.conversations().value_or(QList<ConversationSummary>()),
                                              m_query->text()));
    // The reset clears the row highlights, so the stored index is applied again.
    m_model->setSelectedRow(m_selectedIndex);
    if (m_model->results().isEmpty()) {
        // The typed text decides, blanks included.
        m_empty->setText(m_query->text().isEmpty() ? tr("No conversations yet") : tr("No matches"));
        m_stack->setCurrentWidget(m_empty);
    } else {
        m_stack->setCurrentWidget(m_list);
    }
}

void SearchPaletteView::setSelectedIndex(int index) {
    m_selectedIndex = index;
    m_model->setSelectedRow(index);
    // Scrolling happens only for a row that exists. An index kept on an empty list is stored but
    // not scrolled to.
    if (index >= 0 && index < m_model->rowCount()) {
        m_list->scrollTo(m_model->index(index), QAbstractItemView::PositionAtCenter);
    }
}

void SearchPaletteView::moveSelectionUp() {
    if (m_selectedIndex >= 1) {
        setSelectedIndex(m_selectedIndex - 1);
    }
}

void SearchPaletteView::moveSelectionDown() {
    // With 3 results the selection stops at row 2. With none the limit is 0, so the index stays at
    // 0.
    if (m_selectedIndex < qMax(int(m_model->results().size()) - 1, 0)) {
        setSelectedIndex(m_selectedIndex + 1);
    }
}

void SearchPaletteView::openSelected() {
    if (m_selectedIndex < 0 || m_selectedIndex >= m_model->results().size()) {
        return;
    }
    // The id is copied before the signals, which may lead to changes in the results.
    const QString id = m_model->results().at(m_selectedIndex).id;
    emit dismissRequested();
    // After the palette has let the keyboard go: the main window's composer may take it back.
    m_conversations.openConversationInChat(id);
    emit conversationOpened();
}

void SearchPaletteView::prepareForShowing() {
    m_query->setFocus(Qt::ActiveWindowFocusReason);
    // The last query comes back selected, so that typing starts a new search.
    m_query->selectAll();
    setSelectedIndex(0);
}

bool SearchPaletteView::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in the query field are handled here. Other keys fall through, so typing
    // still edits the query.
    if (watched == m_query && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Escape:
            emit dismissRequested();
            return true;
        case Qt::Key_Up:
            moveSelectionUp();
            return true;
        case Qt::Key_Down:
            moveSelectionDown();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            openSelected();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quelm
