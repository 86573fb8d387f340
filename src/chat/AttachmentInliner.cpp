#include "chat/AttachmentInliner.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace quelm {

namespace {

QString translate(const char* text) {
    return QCoreApplication::translate("quelm::ChatView", text);
}

qsizetype longestBacktickRun(const QString& text) {
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('`')) {
            longest = std::max(longest, ++run);
        } else {
            run = 0;
        }
    }
    return longest;
}

} // namespace

QString AttachmentInliner::extension(const QString& fileName) {
    const QStringList pieces = fileName.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last().toLower();
}

QString AttachmentInliner::sanitizedName(const QString& fileName) {
    QString name = fileName;
    for (QChar& c : name) {
        if (c == QLatin1Char('`') || c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            c = QLatin1Char('_');
        }
    }
    return name;
}

QString AttachmentInliner::block(const QString& fileName, const QString& text) {
    const QString fence(std::max<qsizetype>(3, longestBacktickRun(text) + 1), QLatin1Char('`'));
    const QString name = sanitizedName(fileName);
    // The text goes in unchanged and a line feed always follows it, so the block shows exactly
    // the lines the file has: an empty file is one empty line, and a file's own last line feed
    // leaves an empty line before the closing fence.
    return QStringLiteral("\n\n") + fence + extension(name) + QStringLiteral(" attachment=") + name +
           QLatin1Char('\n') + text + QLatin1Char('\n') + fence + QLatin1Char('\n');
}

QString AttachmentInliner::readFailedMessage() {
    return translate("Couldn't read the file.");
}

QString AttachmentInliner::tooLargeMessage(qint64 bytes) {
    return translate("File is too large (%d KB). Inline attachments are limited to 250 KB.")
        .replace(QLatin1String("%d"), QString::number(bytes / 1000));
}

QString AttachmentInliner::notTextMessage() {
    return translate("Only text-based files are supported right now.");
}

AttachmentInliner::Result AttachmentInliner::readNow(const QString& path) {
    Result result;
    const QFileInfo info(path);
    result.fileName = info.fileName();
    // A directory, a device or a pipe is refused before it is opened: reading one could
    // block or never end.
    if (!info.exists() || !info.isFile()) {
        result.error = readFailedMessage();
        return result;
    }
    if (info.size() > limit) {
        result.error = tooLargeMessage(info.size());
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = readFailedMessage();
        return result;
    }
    const QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError) {
        result.error = readFailedMessage();
        return result;
    }
    if (bytes.size() > limit) {
        // The file grew after it was measured.
        result.error = tooLargeMessage(std::max<qint64>(info.size(), bytes.size()));
        return result;
    }
    // A byte-order mark is part of the file and stays in the text.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        result.error = notTextMessage();
        return result;
    }
    result.text = std::move(text);
    return result;
}

QCoro::Task<AttachmentInliner::Result> AttachmentInliner::read(QString path) {
    QFuture<Result> future = QtConcurrent::run([path] { return readNow(path); });
    co_return co_await future;
}

} // namespace quelm
