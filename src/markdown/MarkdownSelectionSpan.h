#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace quelm {

class MarkdownTextView;

// Lets a drag that starts in one text view of an answer (a run of text or a code block's text)
// select on through the views after or before it, and a copy in any of them take the whole
// selection, top to bottom. Each view draws and keeps its own part.
class MarkdownSelectionSpan : public QObject {
public:
    // column: the widget the views are laid out in; views: the views top to bottom, asked at
    // each use since the column changes as the answer streams in.
    MarkdownSelectionSpan(QWidget* column, std::function<QList<MarkdownTextView*>()> views);

    // A view of the column joins the span (once is enough).
    void watch(MarkdownTextView* view);
    // Every view's selection, in order, each on lines of its own.
    QString selectedText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void extend(MarkdownTextView* origin, const QPoint& globalPosition);

    QWidget* m_column;
    std::function<QList<MarkdownTextView*>()> m_views;
    QPointer<MarkdownTextView> m_origin; // where the drag under way started
};

} // namespace quelm
