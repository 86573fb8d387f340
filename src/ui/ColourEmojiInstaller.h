#pragma once

#include "ui/ColourEmojiFont.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QString>

namespace quelm {

// Makes and registers the interface font's faces cut for colour emoji (ColourEmojiFont) when
// the application first needs them, not before: a screen without emoji (the sign-in screen) is
// painted without them and they are made on a worker after it; a screen that may show emoji
// gets them before its first paint. On the GUI thread.
class ColourEmojiInstaller : public QObject {
    Q_OBJECT
public:
    // cacheFolder: where the faces are kept once cut (ColourEmojiFont::prepare); none, cut at
    // every start.
    explicit ColourEmojiInstaller(QString cacheFolder = {}, QObject* parent = nullptr);

    // The faces made on a worker, then registered on a later turn.
    void installWhenReady();
    // Now: a screen that may show emoji is about to be painted. Waits for the faces being made,
    // or makes them here.
    void installNow();
    bool isDone() const { return m_done; }

signals:
    // The faces were registered and the application font asks for them.
    void installed();

private:
    const QString m_cacheFolder;
    QFuture<ColourEmojiFont::Faces> m_faces;
    QFutureWatcher<ColourEmojiFont::Faces> m_watcher;
    bool m_making = false;
    bool m_done = false;
};

} // namespace quelm
