/*
 * Makes the cut faces through ColourEmojiFont::prepare, either on a pool thread watched by
 * m_watcher or right here, and registers them once. m_making records that a worker was started and
 * m_done that registration was tried, so installNow takes the worker's result when there is one
 * and otherwise cuts the faces itself.
 */
#include "ui/ColourEmojiInstaller.h"

#include <QPromise>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <utility>

namespace quelm {

ColourEmojiInstaller::ColourEmojiInstaller(QString cacheFolder, QObject* parent)
    : QObject(parent)
    , m_cacheFolder(std::move(cacheFolder)) {}

void ColourEmojiInstaller::installWhenReady() {
    // std::exchange sets m_making and returns its old value, so a second call starts no second
    // worker.
    if (m_done || std::exchange(m_making, true)) {
        return;
    }
    auto promise = std::make_shared<QPromise<ColourEmojiFont::Faces>>();
    m_faces = promise->future();
    promise->start();
    // It reads the interface font's files.
    QThreadPool::globalInstance()->start([promise, folder = m_cacheFolder] {
        promise->addResult(ColourEmojiFont::prepare(folder));
        promise->finish();
    });
    // Queued even when the faces come at once: the turn that reports a first paint ends first.
    connect(&m_watcher, &QFutureWatcherBase::finished, this,
            [this] { QTimer::singleShot(0, this, &ColourEmojiInstaller::installNow); });
    m_watcher.setFuture(m_faces);
}

void ColourEmojiInstaller::installNow() {
    if (std::exchange(m_done, true)) {
        return;
    }
    ColourEmojiFont::Faces faces;
    if (m_making) {
        m_faces.waitForFinished();
        // resultCount is checked because result() needs a result to exist; without one, empty
        // faces go to install.
        faces = m_faces.resultCount() > 0 ? m_faces.result() : ColourEmojiFont::Faces();
    } else {
        faces = ColourEmojiFont::prepare(m_cacheFolder);
    }
    if (ColourEmojiFont::install(faces)) {
        emit installed();
    }
}

} // namespace quelm
