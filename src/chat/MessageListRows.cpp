#include "chat/MessageListRows.h"

#include "ui/Style.h"

#include <QElapsedTimer>

#include <algorithm>

namespace quelm {

namespace {
constexpr int kDefaultEstimate = 80;
// What one turn spends building rows around the screen, of a 16 ms frame.
constexpr int kFillBudgetMs = 6;
} // namespace

void MessageListRows::setGaps(int top, int spacing) {
    m_top = top;
    m_spacing = spacing;
    invalidateFrom(0);
}

MessageListRows::Row MessageListRows::makeRow(int index) const {
    Row row;
    if (m_lastWidth < 0 || !m_estimator) {
        // The column's width is not known yet: the first layout estimates every row not yet
        // measured at the width it finds, so a guess made now would be thrown away (a whole
        // restored transcript's text read twice before the first paint).
        row.height = kDefaultEstimate;
        return row;
    }
    row.height = std::max(1, m_estimator(index, m_lastWidth > 0 ? m_lastWidth : Style::kChatColumnWidth));
    return row;
}

void MessageListRows::reset(int count) {
    m_rows.clear();
    m_rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        m_rows.push_back(makeRow(i));
    }
    m_tops.assign(m_rows.size(), 0);
    m_topsValidUpTo = 0;
}

void MessageListRows::insert(int first, int last) {
    const int count = last - first + 1;
    std::vector<Row> rows;
    rows.reserve(count);
    for (int i = first; i <= last; ++i) {
        rows.push_back(makeRow(i));
    }
    m_rows.insert(m_rows.begin() + first, std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    m_tops.insert(m_tops.begin() + first, count, 0);
    invalidateFrom(first);
}

void MessageListRows::erase(int first, int last) {
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    m_tops.erase(m_tops.begin() + first, m_tops.begin() + last + 1);
    invalidateFrom(first);
}

void MessageListRows::setWidth(int width) {
    if (width == m_lastWidth) {
        return;
    }
    m_lastWidth = width;
    for (int i = 0; i < count(); ++i) {
        Row& row = m_rows[i];
        row.dirty = true;
        if (row.measuredWidth == 0 && m_estimator) {
            row.height = std::max(1, m_estimator(i, width));
        }
    }
    invalidateFrom(0);
}

void MessageListRows::estimateAgain(int index) {
    if (m_estimator && m_lastWidth > 0) {
        Row& row = m_rows[index];
        row.height = std::max(1, m_estimator(index, m_lastWidth));
        row.measuredWidth = 0;
        invalidateFrom(index + 1);
    }
}

MessageListRows::Anchor MessageListRows::anchorAt(int value) {
    ensureTops();
    const int n = count();
    if (n == 0) {
        return {};
    }
    // The last row starting at or above the top edge; if it ends above the edge (the edge is in
    // the gap after it), the row after it.
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end(), value);
    int row = std::max(0, static_cast<int>(after - m_tops.begin()) - 1);
    if (m_tops[row] + m_rows[row].height <= value && row + 1 < n) {
        ++row;
    }
    return Anchor{row, value - m_tops[row]};
}

void MessageListRows::invalidateFrom(int index) {
    m_topsValidUpTo = std::min(m_topsValidUpTo, std::max(0, index));
}

void MessageListRows::ensureTops() {
    const int n = count();
    if (static_cast<int>(m_tops.size()) != n) {
        m_tops.resize(n);
        m_topsValidUpTo = std::min(m_topsValidUpTo, n);
    }
    int i = m_topsValidUpTo;
    int y = i == 0 ? m_top : m_tops[i - 1] + m_rows[i - 1].height + m_spacing;
    for (; i < n; ++i) {
        m_tops[i] = y;
        y += m_rows[i].height + m_spacing;
    }
    m_topsValidUpTo = n;
}

int MessageListRows::rowsEnd() {
    ensureTops();
    const int n = count();
    return n == 0 ? m_top - m_spacing : m_tops[n - 1] + m_rows[n - 1].height;
}

std::pair<int, int> MessageListRows::reaching(int from, int to) const {
    const int n = count();
    const auto firstIt = std::upper_bound(m_tops.begin(), m_tops.end(), from);
    int first = std::max(0, static_cast<int>(firstIt - m_tops.begin()) - 1);
    while (first < n && m_tops[first] + m_rows[first].height < from) {
        ++first;
    }
    const auto lastIt = std::lower_bound(m_tops.begin(), m_tops.end(), to);
    const int last = std::min(n - 1, static_cast<int>(lastIt - m_tops.begin()) - 1);
    return {first, last};
}

bool MessageListRows::buildAhead(int first, int last, int value, int screenEnd,
                                 const std::function<void(int)>& build) {
    // Nearest to the screen first, as long as a share of the frame lasts; the rest in the turns
    // that follow, with the window painted in between.
    QElapsedTimer clock;
    clock.start();
    std::vector<int> order;
    for (int i = std::max(0, first); i <= last && i < count(); ++i) {
        if (!m_rows[i].widget) {
            order.push_back(i);
        }
    }
    ensureTops();
    const auto distance = [&](int i) {
        return m_tops[i] >= screenEnd ? m_tops[i] - screenEnd : value - (m_tops[i] + m_rows[i].height);
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return distance(a) < distance(b); });
    bool built = false;
    for (int i : order) {
        if (built && clock.elapsed() >= kFillBudgetMs) {
            break;
        }
        build(i);
        built = built || m_rows[i].widget;
    }
    return built;
}

} // namespace quelm
