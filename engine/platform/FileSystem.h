#pragma once
// Plain file operations on paths, with the durability steps a save file needs.
// Every call opens, uses and closes its file; errors come back as false plus a reason.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quibo {

class FileSystem {
public:
    /// Refuses larger files when reading whole files: nothing we read is near this big.
    static constexpr size_t defaultMaxReadBytes = 64u << 20;

    /// Whether anything exists at `path` (a file, a directory, ...).
    static bool Exists(const std::string& path);
    static bool IsRegularFile(const std::string& path);
    static bool IsDirectory(const std::string& path);
    /// Removes one file. A missing file is an error too.
    static bool Delete(const std::string& path, std::string* error = nullptr);
    /// Creates `path` and any missing parents; an existing directory is success.
    static bool CreateDirectories(const std::string& path, std::string* error = nullptr);

    static bool ReadBinary(const std::string& path, std::vector<uint8_t>& out, std::string* error = nullptr,
                           size_t maxBytes = defaultMaxReadBytes);
    /// Creates or truncates `path` and writes `bytes`; no sync.
    static bool WriteBinary(const std::string& path, std::span<const uint8_t> bytes, std::string* error = nullptr);
    static bool ReadText(const std::string& path, std::string& out, std::string* error = nullptr,
                         size_t maxBytes = defaultMaxReadBytes);
    static bool WriteText(const std::string& path, std::string_view text, std::string* error = nullptr);

    /// Creates or truncates `path`, writes `bytes` and fsyncs the file before closing it.
    static bool WriteDurably(const std::string& path, std::span<const uint8_t> bytes, std::string* error = nullptr);
    /// Replaces `path` so that a crash leaves either the old or the new content, never a mix:
    /// writes a temporary file beside it, fsyncs it, renames it over `path`, fsyncs the directory.
    static bool ReplaceAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                  std::string* error = nullptr);
    /// rename(2): atomically replaces `to` when it exists. Both must be on one file system.
    static bool Rename(const std::string& from, const std::string& to, std::string* error = nullptr);
    /// A second name for an existing file (fails on file systems without hard links).
    static bool HardLink(const std::string& existing, const std::string& newPath, std::string* error = nullptr);
    /// Makes renames and creations inside `dir` durable.
    static bool SyncDirectory(const std::string& dir, std::string* error = nullptr);

    /// A name beside `path` that no other writer uses: `path` + ".tmp-" + process id + "-" + a
    /// counter, so that two writers (two processes, or two calls) never share a temporary file.
    static std::string TemporaryPathFor(const std::string& path);
    /// The same name, made in `out`'s storage (no allocation once `out` has held one).
    static void TemporaryPathFor(const std::string& path, std::string& out);
    /// Whether `name` (a bare file name) is a temporary file that TemporaryPathFor made for a
    /// file named `base`, or the older fixed "<base>.tmp".
    static bool IsTemporaryFor(std::string_view name, std::string_view base);

    /// Calls `visit(std::string_view name)` for every entry of `dir` but "." and "..". Where the
    /// system allows it the directory is read into a buffer on the stack, so a listing asks the
    /// heap for nothing (a save lists its directory). False when `dir` cannot be read.
    template <class Visit>
    static bool ForEachName(const std::string& dir, Visit&& visit) {
        return ForEachName(dir, [](void* v, std::string_view name) { (*static_cast<Visit*>(v))(name); },
                           static_cast<void*>(&visit));
    }
    static bool ForEachName(const std::string& dir, void (*visit)(void*, std::string_view), void* context);

    /// "a/b/c.sav" → "a/b"; "c.sav" → "."; "/c.sav" → "/".
    static std::string DirectoryOf(const std::string& path);
};

}  // namespace quibo
