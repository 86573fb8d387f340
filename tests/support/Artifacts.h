#pragma once

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

namespace quelm::test {

// Leaves a picture of `view` in the build's artifacts folder as "view-<name>", to look at what a
// screen test showed.
inline void saveArtifact(QWidget& view, const QString& name) {
    // Widgets added to a shown form show on the next turn.
    runQueuedCalls();
    const QString dir = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../artifacts");
    QDir().mkpath(dir);
    QVERIFY(view.grab().save(QDir(dir).filePath("view-" + name)));
}

} // namespace quelm::test
