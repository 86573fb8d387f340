#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleHyperlinkInterface>
#include <QAccessibleInterface>
#include <QPointer>
#include <QString>

namespace quelm {

class MarkdownTextView;

// One link of a MarkdownTextView's text for screen readers: its text as the name, its
// destination as the description, and a press that opens it as a click would.
class MarkdownLinkAccessible : public QAccessibleInterface,
                               public QAccessibleActionInterface,
                               public QAccessibleHyperlinkInterface {
public:
    // from, to: the link's range of positions in the view's document.
    MarkdownLinkAccessible(MarkdownTextView* view, int from, int to, const QString& href);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Link; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QString anchor() const override { return text(QAccessible::Name); }
    QString anchorTarget() const override { return m_href; }
    int startIndex() const override { return m_from; }
    int endIndex() const override { return m_to; }

private:
    QPointer<MarkdownTextView> m_view;
    int m_from;
    int m_to;
    QString m_href;
};

} // namespace quelm
