#pragma once

#include "chat/ChatServices.h"
#include "chat/FeedbackVoteStore.h"
#include "chat/TimestampTicker.h"
#include "media/MediaLoader.h"

namespace quelm::test {

// One of each process-wide chat service, owned by the test as the program owns its own.
// Build it after the test's settings path is set: the vote store opens the user settings.
class TestChatServices {
public:
    // accessToken: what media requests carry; none by default.
    explicit TestChatServices(MediaLoader::TokenProvider accessToken = {})
        : media(std::move(accessToken)) {}
    TestChatServices(const TestChatServices&) = delete;
    TestChatServices& operator=(const TestChatServices&) = delete;

    MediaLoader media;
    FeedbackVoteStore votes;
    TimestampTicker ticker;
    const ChatServices services{media, votes, ticker};
};

} // namespace quelm::test
