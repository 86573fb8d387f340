#pragma once

#include <QTextBrowser>

#include <memory>

namespace quelm {

// Shows one built text document: selectable, links open in the browser (web and mail links
// only), as tall as its text at the width it gets, never scrolling itself.
class MarkdownTextView : public QTextBrowser {
    Q_OBJECT
public:
    explicit MarkdownTextView(QWidget* parent = nullptr);

    // The width the view is expected to get, before it has been laid out.
    void setWidthHint(int width);
    // Takes the document; the previous one is deleted.
    void setContent(std::unique_ptr<QTextDocument> document);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether a link may be handed to the browser.
    static bool isOpenableLink(const QUrl& url);

signals:
    // Emitted for links that were handed to the browser.
    void linkOpened(const QUrl& url);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void open(const QUrl& url);

    int m_lastWidth = 0;
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
};

} // namespace quelm
