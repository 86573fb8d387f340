#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace quelm {

// The rows of a MessageList as the layout sees them: each one's widget while it is built, its
// height (measured, or estimated until it has been built once) and where it starts. Rows not
// built are represented by their heights alone, so the tops of a whole transcript are known
// without building it.
class MessageListRows {
public:
    struct Row {
        QPointer<QWidget> widget;
        int height = 0;
        int measuredWidth = 0; // 0: never measured, the height is an estimate
        bool dirty = true;
        qreal insertOffset = 0;
    };

    // A place in the content: a row (-1: none) and an offset from its top (negative above it).
    struct Anchor {
        int row = -1;
        int offset = 0;
    };

    // A guess of a row's height at a width, used until the row has been built once.
    using HeightEstimator = std::function<int(int index, int width)>;

    void setEstimator(HeightEstimator estimator) { m_estimator = std::move(estimator); }
    // The room above the first row and between the rows.
    void setGaps(int top, int spacing);

    int count() const { return static_cast<int>(m_rows.size()); }
    Row& operator[](int index) { return m_rows[index]; }
    const Row& operator[](int index) const { return m_rows[index]; }
    std::vector<Row>::iterator begin() { return m_rows.begin(); }
    std::vector<Row>::iterator end() { return m_rows.end(); }
    std::vector<Row>::const_iterator begin() const { return m_rows.begin(); }
    std::vector<Row>::const_iterator end() const { return m_rows.end(); }

    // `count` rows, none built, their heights estimated.
    void reset(int count);
    // Rows first to last (inclusive) come, not built; or go (their widgets already discarded).
    void insert(int first, int last);
    void erase(int first, int last);

    // The width the rows were last laid out at; -1 before the first layout.
    int width() const { return m_lastWidth; }
    // Every row is measured again at the next width laid out.
    void forgetWidth() { m_lastWidth = -1; }
    // Lays out at `width`: at another one than the last, every row is measured again and the
    // rows never measured are estimated at it.
    void setWidth(int width);
    // The row's data changed while it is not built: its height is a guess again.
    void estimateAgain(int index);

    void invalidateFrom(int index);
    void ensureTops();
    // Where the row starts, as the last ensureTops left it.
    int top(int index) const { return m_tops[index]; }
    // The bottom of the last row (where it would be if there is none).
    int rowsEnd();
    // The row at `value`, where the reader's view starts when that is the top edge.
    Anchor anchorAt(int value);
    // The rows that reach into [from, to): first and last (last < first: none).
    std::pair<int, int> reaching(int from, int to) const;
    // Builds the unbuilt rows of first to last ahead of a scroll, nearest to [value, screenEnd)
    // first, as many as a share of a frame allows (at least one). Whether any was built.
    bool buildAhead(int first, int last, int value, int screenEnd, const std::function<void(int)>& build);

private:
    Row makeRow(int index) const;

    HeightEstimator m_estimator;
    std::vector<Row> m_rows;
    std::vector<int> m_tops;
    int m_topsValidUpTo = 0; // m_tops[i] is right for i < m_topsValidUpTo
    int m_lastWidth = -1;
    int m_top = 0;
    int m_spacing = 0;
};

} // namespace quelm
