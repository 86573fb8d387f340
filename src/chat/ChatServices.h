#pragma once

namespace quelm {

class FeedbackVoteStore;
class MediaLoader;
class TimestampTicker;

// The process-wide services the chat screen's views share: one of each per process, created
// by the program and handed to every chat screen (tests build their own). They must outlive
// every view built over them.
struct ChatServices {
    MediaLoader& media;
    FeedbackVoteStore& votes;
    TimestampTicker& ticker;
};

} // namespace quelm
