#pragma once

#include <QUrl>

#include <functional>

class QObject;

namespace quelm {

// Opens a URL in the user's default browser. On X11 and Wayland, outside a sandbox, Qt hands
// the URL to xdg-open and counts it opened once xdg-open has started; but where the desktop has
// no browser to hand it to, xdg-open ends at once with "no method available". There it is run
// here instead, so that its exit tells.
class DefaultBrowser {
public:
    // False when nothing could take the URL. `failed` runs later, on context's thread and only
    // while context lives, when xdg-open ended without opening it.
    static bool open(const QUrl& url, QObject* context, std::function<void()> failed);
};

} // namespace quelm
