#pragma once
// Log lines at three levels with bare messages ("Save Success!", "Not dirty").
// Thread-safe: background scene loading logs from its worker thread.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quibo {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);

struct LogLine {
    LogLevel level;
    std::string message;
};

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    /// Adds a sink; returns its id for RemoveSink. Sinks run under the log's lock.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    /// The console sink (stderr) is on by default; tests and quiet tools turn it off.
    static void SetConsole(bool enabled);
    /// Also append every line to this file ("" closes it). Returns false if it cannot be opened.
    static bool SetFile(const std::string& path);
};

/// Collects every line written while it lives; for tests.
class LogCapture {
public:
    explicit LogCapture(bool silenceConsole = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    /// Number of lines at this level whose message equals `message` exactly.
    int Count(LogLevel level, std::string_view message) const;
    bool Contains(LogLevel level, std::string_view message) const { return Count(level, message) > 0; }
    /// Number of lines at this level (any message).
    int CountLevel(LogLevel level) const;
    void Clear();

private:
    int _sink;
    bool _restoreConsole;
    struct Store;
    Store* _store;
};

}  // namespace quibo
