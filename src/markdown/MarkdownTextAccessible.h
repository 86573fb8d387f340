#pragma once

#include <QAccessibleWidget>
#include <QList>
#include <QPointer>

class QTextDocument;

namespace quelm {

class MarkdownTextView;

// What screen readers see of a MarkdownTextView: its run of text with the selection and the
// caret, and each link as a child that can be pressed. Without it the view would be an empty
// widget to them, since it draws its text itself.
class MarkdownTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit MarkdownTextAccessible(MarkdownTextView* view);
    ~MarkdownTextAccessible() override;

    // Made for every MarkdownTextView (installed with QAccessible::installFactory).
    static QAccessibleInterface* factory(const QString& className, QObject* object);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // QAccessibleTextInterface; offsets are positions in the view's document.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    MarkdownTextView* view() const;
    // The document's text with one character per position: block, line and frame separators
    // read as line breaks, so offsets stay document positions.
    QString plainText() const;
    // The link children, found again whenever the document changed since they were made.
    void updateLinks() const;
    void releaseLinks() const;

    mutable QList<QAccessible::Id> m_links;
    mutable QPointer<QTextDocument> m_linksDocument;
    mutable int m_linksRevision = -1;
};

} // namespace quelm
