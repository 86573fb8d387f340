#pragma once

#include <QWidget>

#include <QHash>

#include <functional>
#include <memory>

class QTextDocument;
class QTextFrame;

namespace quelm {

// Paints one text document (a run of answer text, or a code block's text) and lets the user
// select and copy it and click its links (web and mail links only). It lays the document out at
// the width it gets and remembers the height per width; it never scrolls vertically. Without
// wrapping (code) lines keep their length and the text scrolls sideways.
//
// It is a plain widget drawing through the document's layout: a text browser per run would
// bring a scroll area, a viewport and a second layout of the text along with it.
class MarkdownTextView : public QWidget {
    Q_OBJECT
public:
    explicit MarkdownTextView(QWidget* parent = nullptr);
    ~MarkdownTextView() override;

    // Takes the document; the previous one is deleted. Until one is set (or prepareDocument
    // makes one) the view is empty.
    void setDocument(std::unique_ptr<QTextDocument> document);
    QTextDocument* document() const { return m_document; }
    // The document changed from a position on (0: anywhere): measured again, and drawn again
    // from there down.
    void contentChanged(int from = 0);

    void setWrapping(bool wrapping);
    bool wrapping() const { return m_wrapping; }
    int horizontalOffset() const { return m_scrollX; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Whether the height at a width is known without laying the text out.
    bool knowsHeightFor(int width) const { return m_heights.contains(width); }
    // The width the document is laid out at when the view has this width (-1: no wrapping).
    qreal textWidthFor(int width) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    bool hasSelection() const { return m_anchor != m_position; }
    // The selection as plain text (table cells and paragraphs on lines of their own).
    QString selectedText() const;
    void selectAll();
    void clearSelection();
    // The position after the last character (0 while there is no text).
    int endPosition() const;
    // Selects from anchor to position (document positions; the caret is at position).
    void setSelection(int anchor, int position);
    // What a copy puts on the clipboard: by default this view's selection. An owner whose
    // selections go on through several views gives the whole of them.
    void setCopyText(std::function<QString()> copyText) { m_copyText = std::move(copyText); }
    // Where the caret would be drawn before the character at a document position.
    QRect cursorRect(int position) const;
    // The document position nearest to a point of the widget.
    int positionAt(const QPoint& point) const;

    // Whether a link may be handed to the browser.
    static bool isOpenableLink(const QUrl& url);

signals:
    // Emitted for links that were handed to the browser.
    void linkOpened(const QUrl& url);

protected:
    // Runs before the document is drawn, hit or measured: an owner that builds it lazily does so
    // here.
    virtual void prepareDocument() const {}

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Screen readers read, select and follow links through these.
    friend class MarkdownTextAccessible;
    friend class MarkdownLinkAccessible;

    QPointF documentOrigin() const;
    QPointF toDocument(const QPointF& point) const;
    // False while there is no document.
    bool ensureLaidOut() const;
    void keepGlyphs(const QRectF& area) const;
    int hitTest(const QPointF& point) const;
    QString anchorAt(const QPointF& point) const;
    QString copyText() const;
    void copy() const;
    void open(const QUrl& url);
    void scrollTo(int x);
    void paintQuoteBars(QPainter& painter, QTextFrame* frame, const QRectF& clip) const;

    QTextDocument* m_document = nullptr;
    bool m_wrapping = true;
    int m_scrollX = 0;
    int m_anchor = 0;
    int m_position = 0;
    bool m_selecting = false;
    bool m_dragged = false;
    QString m_pressedLink;
    std::function<QString()> m_copyText;
    mutable QHash<int, int> m_heights; // height per width of the current content
    mutable bool m_laidOut = false;    // laid out by us: changes to it are laid out as they are made
    int m_contentVersion = 0;          // counts the changes of the content (links are found again)
};

} // namespace quelm
