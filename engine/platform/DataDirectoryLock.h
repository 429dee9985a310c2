#pragma once
// One process at a time writes a data directory: the first to lock it holds the lock until
// it exits (or releases it); any other process that asks is refused for the rest of its
// life, even after the holder is gone, because what it loaded may be older than what the
// holder wrote since.
//
// The lock is an flock(2) on the directory itself (no lock file to leave behind): the kernel
// drops it when the holder dies, so a crashed game never leaves the directory locked.
#include <string>

namespace quibo {

class DataDirectoryLock {
public:
    /// Locks `dir` for this process (the directory must exist). True when this process holds
    /// the lock, now or from an earlier call; false, with the reason, when another does or did.
    static bool Acquire(const std::string& dir, std::string* error = nullptr);
    /// Whether this process holds the lock on `dir`.
    static bool Held(const std::string& dir);
    /// Lets go of `dir` (tests, and a temporary directory about to be removed).
    static void Release(const std::string& dir);
};

}  // namespace quibo
