/*
 * Sends each line through one process-wide state to stderr, an optional file and the registered
 * sinks, holding one mutex throughout so that lines from different threads never interleave. The
 * level shortcuts all end in Write. LogCapture is a client of the same calls: it registers a sink
 * that copies lines into its own store, and unregisters it before the store is freed.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace quibo {

namespace {
struct LogState {
    std::mutex mutex;
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
    bool console = true;
    FILE* file = nullptr;
};
LogState& State() {
    static LogState state;
    return state;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

// The mutex is not recursive and stays held while sinks run, so a sink must not log or call any
// other Log method.
void Log::Write(LogLevel level, std::string_view message) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.console) {
        // A string_view need not end in a null character, so the length is passed as the
        // precision.
        std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()), message.data());
    }
    if (s.file) {
        std::fprintf(s.file, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()), message.data());
        // Flushed per line so that the file is current even if the process dies next.
        std::fflush(s.file);
    }
    for (auto& [id, sink] : s.sinks) sink(level, message);
}

int Log::AddSink(Sink sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Ids only count up, so a removed sink's id is not handed to the next one.
    int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Write holds the same lock while calling sinks, so once this returns the sink is no longer
    // running. An unknown id is ignored.
    s.sinks.erase(id);
}

void Log::SetConsole(bool enabled) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.console = enabled;
}

// The old file is closed first, so a failed open leaves no file sink. Mode "w" empties an existing
// file.
bool Log::SetFile(const std::string& path) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "w");
    return s.file != nullptr;
}

struct LogCapture::Store {
    mutable std::mutex mutex;
    std::vector<LogLine> lines;
};

LogCapture::LogCapture(bool silenceConsole) : _store(new Store) {
    {
        // This scope releases the log's lock before AddSink takes it again; holding it across the
        // call would deadlock.
        LogState& s = State();
        std::lock_guard lock(s.mutex);
        _restoreConsole = s.console;
        if (silenceConsole) s.console = false;
    }
    Store* store = _store;
    _sink = Log::AddSink([store](LogLevel level, std::string_view message) {
        std::lock_guard lock(store->mutex);
        store->lines.push_back({level, std::string(message)});
    });
}

// Captures that overlap must end in reverse order, because each restores the console setting it
// found: an outer one saw true, an inner one false, so the outer must restore last.
LogCapture::~LogCapture() {
    Log::RemoveSink(_sink);
    Log::SetConsole(_restoreConsole);
    delete _store;
}

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(_store->mutex);
    return _store->lines;
}

int LogCapture::Count(LogLevel level, std::string_view message) const {
    std::lock_guard lock(_store->mutex);
    int n = 0;
    for (const auto& line : _store->lines)
        if (line.level == level && line.message == message) ++n;
    return n;
}

int LogCapture::CountLevel(LogLevel level) const {
    std::lock_guard lock(_store->mutex);
    int n = 0;
    for (const auto& line : _store->lines)
        if (line.level == level) ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(_store->mutex);
    _store->lines.clear();
}

}  // namespace quibo
