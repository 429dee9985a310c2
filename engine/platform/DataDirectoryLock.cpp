/*
 * Keeps a process-wide table of data directories, each either held through an open descriptor or
 * marked refused. Acquire consults that table first and only then opens and flocks the directory;
 * Held and Release work from the same table under the same mutex. A held descriptor has to stay
 * open, because closing it is what drops the lock.
 */
#include "engine/platform/DataDirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

namespace quibo {

namespace {

struct Entry {
    int fd = -1;          // held: the open lock file
    std::string refused;  // refused once: why, for every later ask
};

struct Locks {
    std::mutex mutex;
    std::map<std::string, Entry> byDir;
};
Locks& State() {
    static Locks locks;
    return locks;
}

}  // namespace

bool DataDirectoryLock::Acquire(const std::string& dir, std::string* error) {
    Locks& s = State();
    std::lock_guard lock(s.mutex);
    Entry& e = s.byDir[dir];
    // This must come before a new open: flock treats a second descriptor as a rival, even within
    // one process.
    if (e.fd >= 0) return true;
    auto refuse = [&](const std::string& why) {
        e.refused = why;
        if (error) *error = why;
        return false;
    };
    if (!e.refused.empty()) return refuse(e.refused);
    const std::string& path = dir;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // Not remembered: the directory may only be missing yet.
        if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
        // Erasing the entry made by operator[] lets a later call try again; only a lock held
        // elsewhere is remembered as a refusal.
        s.byDir.erase(dir);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return refuse("another instance of the game is using the data directory " + dir);
        if (error) *error = "cannot lock " + path + ": " + std::strerror(err);
        s.byDir.erase(dir);
        return false;
    }
    e.fd = fd;
    return true;
}

bool DataDirectoryLock::Held(const std::string& dir) {
    Locks& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.byDir.find(dir);
    return it != s.byDir.end() && it->second.fd >= 0;
}

void DataDirectoryLock::Release(const std::string& dir) {
    Locks& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.byDir.find(dir);
    if (it == s.byDir.end()) return;
    if (it->second.fd >= 0) ::close(it->second.fd);
    s.byDir.erase(it);
}

}  // namespace quibo
