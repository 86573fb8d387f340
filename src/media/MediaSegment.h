#pragma once

#include "service/APIBaseURL.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace quelm {

// One run of an answer's text: Markdown, or a video link cut out to become a player.
struct MediaSegment {
    enum class Kind { Markdown, Video };

    Kind kind = Kind::Markdown;
    QString markdown; // Kind::Markdown
    QUrl url;         // Kind::Video: the media endpoint URL
    QString caption;  // Kind::Video: the link text, possibly empty

    static MediaSegment makeMarkdown(QString text) { return {Kind::Markdown, std::move(text), {}, {}}; }
    static MediaSegment makeVideo(QUrl url, QString caption) {
        return {Kind::Video, {}, std::move(url), std::move(caption)};
    }
    bool operator==(const MediaSegment&) const = default;
};

// Splits text at Markdown links to "media:" paths ending in .mp4, .webm or .mov (not images,
// not inside fenced code or inline code spans). Segments are identified by their position.
QList<MediaSegment> mediaSegments(const QString& text, const QUrl& base = apiBaseURL());

} // namespace quelm
