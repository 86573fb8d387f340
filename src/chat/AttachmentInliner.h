#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace quelm {

// Turns a chosen text file into the fenced block that the composer appends to the draft.
class AttachmentInliner {
public:
    // Largest file inlined, in bytes; one more is refused.
    static constexpr qint64 limit = 256000;

    // What reading a file gave: the text to inline, or the alert's message.
    struct Result {
        QString fileName;
        QString text;
        QString error; // empty on success
        bool ok() const { return error.isEmpty(); }
    };

    // The fence's language: the last non-empty piece between dots, lower-cased ("" when none).
    static QString extension(const QString& fileName);
    // The name as it can stand on a fence line: backticks and control characters (line breaks
    // among them) would end or break the info string, so each becomes "_".
    static QString sanitizedName(const QString& fileName);
    // "\n\n" + fence + ext + " attachment=" + name + "\n" + text + "\n" + fence + "\n", where
    // the fence is one backtick longer than the longest run in the text (at least three), so
    // the file's own fences cannot close it. The line feed after the text is left out when the
    // text already ends with one or is empty, so the block never ends with an empty line.
    static QString block(const QString& fileName, const QString& text);

    // The alert texts.
    static QString readFailedMessage();
    static QString tooLargeMessage(qint64 bytes);
    static QString notTextMessage();

    // Reads the file on a worker thread: it must be a regular file of at most `limit` bytes
    // (at most limit + 1 bytes are ever read) holding valid UTF-8.
    static QCoro::Task<Result> read(QString path);
    // The same check, synchronously (the worker's body).
    static Result readNow(const QString& path);
};

} // namespace quelm
