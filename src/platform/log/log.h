// Logging at three levels with positional placeholders ("[{0}] Without Rigidbody").
// Messages go to every installed sink; the default sink writes to stderr. Tests install a
// LogCapture to read what was logged.
#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

struct LogLine {
  LogLevel level;
  std::string text;
};

namespace log {

/// Messages below this level are dropped (default Info).
void SetMinLevel(LogLevel level);
LogLevel MinLevel();
/// "debug", "info", "warning", "error" or "off".
const char* LevelName(LogLevel level);
/// Parses "debug", "info", "warning", "error", "off"; false when unknown.
bool ParseLevel(std::string_view name, LogLevel& out);

void Write(LogLevel level, std::string text);

template <class... A>
void Debug(fmt::format_string<A...> f, A&&... a) {
  if (MinLevel() <= LogLevel::Debug) Write(LogLevel::Debug, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Info(fmt::format_string<A...> f, A&&... a) {
  if (MinLevel() <= LogLevel::Info) Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Warning(fmt::format_string<A...> f, A&&... a) {
  if (MinLevel() <= LogLevel::Warning) Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Error(fmt::format_string<A...> f, A&&... a) {
  if (MinLevel() <= LogLevel::Error) Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
}

using Sink = std::function<void(const LogLine&)>;
/// Adds a sink; returns its id for RemoveSink.
int AddSink(Sink sink);
void RemoveSink(int id);
/// Turns the stderr sink on or off (tests capturing logs usually keep it on).
void SetStderrEnabled(bool enabled);

}  // namespace log

/// Records every line logged while it lives, whatever the minimum level; handy in tests:
///   LogCapture logs; ...; EXPECT_TRUE(logs.Contains(LogLevel::Error, "Without Rigidbody"));
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& Lines() const { return lines_; }
  /// True when a line of the level contains the text.
  bool Contains(LogLevel level, std::string_view text) const;
  int Count(LogLevel level, std::string_view text) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<LogLine> lines_;
  int sink_ = -1;
  LogLevel previousMin_;
};

}  // namespace wf
