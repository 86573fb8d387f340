#pragma once

#include <QFuture>
#include <QObject>
#include <QtGlobal>

#include <utility>
#include <vector>

class QTextDocument;

namespace quelm {

// Lays out the finished text runs of a long answer built out of sight on other threads, a share
// at a time, while the rest is still built on the GUI thread. A run's document is taken from its
// view while it is out (only a document without a parent moves to another thread) and given
// back once laid out or waited for; nothing may touch a document that is out.
class BackgroundRunLayout : public QObject {
    Q_OBJECT
public:
    explicit BackgroundRunLayout(QObject* parent = nullptr);
    // Waits for a share still out, so that no worker outlives the documents; its owner gives
    // them back first (finish()), while their views still exist.
    ~BackgroundRunLayout() override;

    // Whether a share is out.
    bool isBusy() const { return !m_documents.empty(); }
    // Whether the document of the text run `view` is out.
    bool holds(const QObject* view) const;
    // Sends a share of runs out (each document with its text width). Only while none is out.
    void start(std::vector<std::pair<QTextDocument*, qreal>> pending);
    // Waits for the share out, and gives its documents back to their views: they are about to
    // be touched.
    void finish();

signals:
    // The share sent out was laid out and is back with its views; also when it was waited for
    // before, unless another share went out since.
    void finished();

private:
    // The share out, and the views its documents go back to once laid out.
    QFuture<void> m_layingOut;
    std::vector<std::pair<QTextDocument*, QObject*>> m_documents;
    // Counts the shares sent out: a share waited for early is not taken back again when it ends.
    int m_share = 0;
};

} // namespace quelm
