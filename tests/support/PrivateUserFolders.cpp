// Linked into every test program: before main runs, the user's configuration, data and cache
// folders are folders of the program's own, so no test reads what the user's own runs of the app
// left there (the demo's sign-in, say) or leaves anything behind for them.
#include "support/TestSupport.h"

namespace {

const bool kPrivateUserFolders = [] {
    quelm::test::usePrivateUserFolders();
    return true;
}();

} // namespace
