#pragma once

namespace quelm {

// How the program's allocator treats large blocks: set once, by the program, before any thread
// allocates. Libraries only ask for memory back (MemoryTrimmer); the policy is the process's.
class AllocatorPolicy {
public:
    // Large blocks freed on any thread go back to the system at once, however large the blocks
    // freed before them were.
    static void keepLargeBlocksReturnable();
};

} // namespace quelm
