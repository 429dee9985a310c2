/*
 * Wraps POSIX file calls so that failures come back as false with a readable reason. Whole-file
 * reads and writes funnel into ReadFile and WriteFile, and the public methods choose the buffer
 * type and whether to sync. ReplaceAtomically builds on these: it writes and syncs a temporary
 * file, renames it over the target, then syncs the parent directory. The only state kept between
 * calls is the counter that makes temporary names unique.
 */
#include "engine/platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <atomic>
#include <cerrno>
#include <cstring>
#if !defined(__linux__)
#include <filesystem>
#endif

namespace quibo {

namespace {
// Returns false so that callers can report and leave in one statement. The error code is a
// parameter because a close in between could change errno.
bool Fail(std::string* error, std::string_view what, const std::string& path, int err) {
    if (error) *error = std::string(what) + " " + path + ": " + std::strerror(err);
    return false;
}

// write may accept fewer bytes than asked, so the loop goes on from where it stopped: if 4 of 10
// bytes are taken, the next call offers the 6 from offset 4. On failure errno is left for the
// caller to read.
bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The target is truncated on open, so a failure later on can leave it empty or partly written.
// Callers that must keep the old content go through ReplaceAtomically.
bool WriteFile(const std::string& path, std::span<const uint8_t> bytes, bool sync, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(error, "Cannot create", path, errno);
    if (!WriteAll(fd, bytes)) {
        const int err = errno;
        ::close(fd);
        return Fail(error, "Cannot write", path, err);
    }
    if (sync && ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return Fail(error, "Cannot sync", path, err);
    }
    // Some file systems report a delayed write error only at close, so its result counts as part
    // of the write.
    if (::close(fd) != 0) return Fail(error, "Cannot close", path, errno);
    return true;
}

// Reads until end of file rather than trusting the reported size. For a 100-byte file the buffer
// fills at 100, grows to 4196, the next read returns 0, and the buffer is cut back to 100. A
// refusal by type or reported size leaves `out` untouched; a later failure can leave partial data
// in it.
template <typename Buffer>
bool ReadFile(const std::string& path, Buffer& out, std::string* error, size_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(error, "Cannot open", path, errno);
    struct stat st {};
    // Checks the opened descriptor, not the path, so the answer concerns the very file that will
    // be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error) *error = "Not a regular file: " + path;
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        if (error) *error = "File too large (" + std::to_string(st.st_size) + " bytes): " + path;
        return false;
    }
    out.clear();
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    for (;;) {
        // Reads past the size fstat gave, in case the file grew: up to maxBytes.
        if (done == out.size()) {
            if (out.size() >= maxBytes) {
                // The buffer may not grow past the limit, so one extra byte is requested: end of
                // file here means the content fits exactly, and only that is success.
                char probe;
                const ssize_t extra = ::read(fd, &probe, 1);
                ::close(fd);
                if (extra == 0) return true;
                if (error) *error = "File too large: " + path;
                return false;
            }
            // Growing before the read also matters for a reported size of 0: a zero-length read
            // would return 0 and look like end of file.
            out.resize(std::min(maxBytes, out.size() + 4096));
        }
        const ssize_t n = ::read(fd, reinterpret_cast<char*>(out.data()) + done, out.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return Fail(error, "Cannot read", path, err);
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    ::close(fd);
    return true;
}
}  // namespace

// lstat does not follow links, so a dangling symbolic link counts as existing. IsRegularFile and
// IsDirectory use stat and judge the link's target.
bool FileSystem::Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool FileSystem::IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileSystem::IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileSystem::Delete(const std::string& path, std::string* error) {
    if (::unlink(path.c_str()) != 0) return Fail(error, "Cannot delete", path, errno);
    return true;
}

bool FileSystem::CreateDirectories(const std::string& path, std::string* error) {
    if (path.empty()) {
        if (error) *error = "Cannot create a directory with an empty path";
        return false;
    }
    if (IsDirectory(path)) return true;
    // Walks the path one prefix at a time: "a/b/c" tries "a", "a/b", then the whole string once
    // find returns npos. Searching from pos + 1 steps over a leading slash, so "/a/b" starts with
    // "/a".
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        if (part.empty() || IsDirectory(part)) continue;
        // EEXIST is tolerated because another process may create the directory between the check
        // and mkdir. A plain file gives EEXIST too, hence the second IsDirectory check.
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return Fail(error, "Cannot create directory", part, errno);
        if (!IsDirectory(part)) {
            if (error) *error = "Not a directory: " + part;
            return false;
        }
    }
    return true;
}

bool FileSystem::ReadBinary(const std::string& path, std::vector<uint8_t>& out, std::string* error, size_t maxBytes) {
    return ReadFile(path, out, error, maxBytes);
}

bool FileSystem::WriteBinary(const std::string& path, std::span<const uint8_t> bytes, std::string* error) {
    return WriteFile(path, bytes, false, error);
}

bool FileSystem::ReadText(const std::string& path, std::string& out, std::string* error, size_t maxBytes) {
    return ReadFile(path, out, error, maxBytes);
}

bool FileSystem::WriteText(const std::string& path, std::string_view text, std::string* error) {
    return WriteFile(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, false, error);
}

bool FileSystem::WriteDurably(const std::string& path, std::span<const uint8_t> bytes, std::string* error) {
    return WriteFile(path, bytes, true, error);
}

std::string FileSystem::TemporaryPathFor(const std::string& path) {
    std::string out;
    TemporaryPathFor(path, out);
    return out;
}

// The buffer has room for the longest case: 20 characters of process id, a dash and 20 digits of
// counter make 41 of 48. With process id 812, the first call for "a.sav" yields "a.sav.tmp-812-1".
// The atomic increment gives concurrent threads different numbers.
void FileSystem::TemporaryPathFor(const std::string& path, std::string& out) {
    static std::atomic<unsigned long> counter{0};
    char digits[48];
    char* end = std::to_chars(digits, digits + 20, static_cast<long>(::getpid())).ptr;
    *end++ = '-';
    end = std::to_chars(end, digits + sizeof digits, ++counter).ptr;
    out.assign(path);
    out.append(".tmp-");
    out.append(digits, end);
}

// For base "a.sav", "a.sav.tmp-812-1" matches and "a.sav2" does not. Whatever follows ".tmp-" is
// not examined.
bool FileSystem::IsTemporaryFor(std::string_view name, std::string_view base) {
    if (!name.starts_with(base)) return false;
    const std::string_view rest = name.substr(base.size());
    return rest == ".tmp" || rest.starts_with(".tmp-");
}

bool FileSystem::ReplaceAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string* error) {
    const std::string temp = TemporaryPathFor(path);
    // The data must be on disk before the rename; otherwise a crash could leave the new name
    // pointing at incomplete content. Either failure path removes the temporary file after the
    // error text has been built.
    if (!WriteDurably(temp, bytes, error)) {
        ::unlink(temp.c_str());
        return false;
    }
    if (!Rename(temp, path, error)) {
        ::unlink(temp.c_str());
        return false;
    }
    // By now the new content is already in place; false from here means that the rename may not
    // survive a crash.
    return SyncDirectory(DirectoryOf(path), error);
}

bool FileSystem::Rename(const std::string& from, const std::string& to, std::string* error) {
    if (::rename(from.c_str(), to.c_str()) != 0) return Fail(error, "Cannot rename " + from + " to", to, errno);
    return true;
}

// Unlike Rename, link does not replace an existing `newPath`; it fails instead.
bool FileSystem::HardLink(const std::string& existing, const std::string& newPath, std::string* error) {
    if (::link(existing.c_str(), newPath.c_str()) != 0) return Fail(error, "Cannot link " + existing + " as", newPath, errno);
    return true;
}

bool FileSystem::SyncDirectory(const std::string& dir, std::string* error) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fail(error, "Cannot open directory", dir, errno);
    // Some file systems cannot sync a directory (EINVAL); the rename is then as durable as it gets.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        const int err = errno;
        ::close(fd);
        return Fail(error, "Cannot sync directory", dir, err);
    }
    ::close(fd);
    return true;
}

// The name handed to `visit` points into storage that is reused, so a visitor that keeps it must
// copy it. A read error partway returns false after some names have already been visited.
bool FileSystem::ForEachName(const std::string& dir, void (*visit)(void*, std::string_view), void* context) {
    auto ordinary = [](std::string_view name) { return name != "." && name != ".."; };
#if defined(__linux__)
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Aligned for dirent64 because the records are read in place from the raw bytes.
    alignas(struct dirent64) char buffer[4096];
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            const std::string_view name(entry->d_name);
            if (ordinary(name)) visit(context, name);
            // Records vary in length with the name, so each one's own d_reclen leads to the next.
            at += entry->d_reclen;
        }
    }
#else
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (ordinary(name)) visit(context, name);
    }
    return !ec;
#endif
}

// A bare name maps to "." so that SyncDirectory gets a directory it can open.
std::string FileSystem::DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace quibo
