#pragma once

#include "chat/ChatServices.h"
#include "chat/FeedbackVoteStore.h"
#include "chat/TimestampTicker.h"
#include "media/MediaLoader.h"
#include "shell/QuelmApp.h"
#include "shell/ScreenRegistry.h"
#include "ui/ColourEmojiInstaller.h"

#include <memory>

namespace quelm {

// The primary instance of the program: the process-wide services, the screen of every section
// and the application over them. The services come first so that they outlive the windows
// whose screens use them.
class Program {
public:
    // frame: the window the main window fills (the launcher's), or none for a window of its own.
    explicit Program(QWidget* frame = nullptr);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    QuelmApp& app() { return *m_app; }

private:
    // One line per section: the only place that knows which screens this program has.
    void registerScreens();

    MediaLoader m_media;
    FeedbackVoteStore m_votes;
    TimestampTicker m_ticker;
    ChatServices m_chat{m_media, m_votes, m_ticker};
    ScreenRegistry m_screens;
    ColourEmojiInstaller m_colourEmoji;
    std::unique_ptr<QuelmApp> m_app;
};

} // namespace quelm
