#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <functional>

namespace quelm::test {

// A stand-in for the user's default browser while it exists: it takes http URLs from
// QDesktopServices::openUrl, loads them, follows redirects and presses the development
// service's "Continue" link, and so ends up at the loopback listener like a real browser.
class TestBrowser : public QObject {
    Q_OBJECT
public:
    explicit TestBrowser(QObject* parent = nullptr);
    ~TestBrowser() override;

    // Rewrites a "/callback" URL just before the browser visits it (tampering tests).
    void setCallbackRewrite(std::function<QUrl(const QUrl&)> rewrite) { m_rewrite = std::move(rewrite); }

    QList<QUrl> openedUrls() const { return m_opened; }
    QList<QUrl> visitedUrls() const { return m_visited; }
    // The listener's raw answer to the callback: status line, headers and body.
    bool callbackAnswered() const { return m_callbackAnswered; }
    int callbackStatus() const { return m_callbackStatus; }
    QByteArray callbackBody() const { return m_callbackBody; }

public slots:
    void openUrl(const QUrl& url);

signals:
    void callbackLoaded();

private:
    void visit(const QUrl& url, int hops);
    static bool isCallback(const QUrl& url);

    QNetworkAccessManager m_nam;
    std::function<QUrl(const QUrl&)> m_rewrite;
    QList<QUrl> m_opened;
    QList<QUrl> m_visited;
    bool m_callbackAnswered = false;
    int m_callbackStatus = 0;
    QByteArray m_callbackBody;
};

} // namespace quelm::test
