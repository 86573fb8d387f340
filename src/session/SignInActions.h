#pragma once

namespace quelm {

// Signing in and out, for the screens that offer it. Each starts on the next turn of the event
// loop and runs to its end without the screen: the screen that asked is usually replaced as soon
// as the session changes.
class SignInActions {
public:
    // The interactive sign-in through the browser.
    virtual void startSignIn() = 0;
    virtual void startSignOut() = 0;

protected:
    ~SignInActions() = default;
};

} // namespace quelm
