/*
 * Sends finished log lines to stderr, to the log file if one is open, and to the registered
 * captures. A single LogState holds these targets, and the functions that use it lock its mutex
 * first. Captures register on construction and leave on destruction, and receive lines whether or
 * not echo is on.
 */
#include "base/Log.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace lantai {
namespace {

struct LogState {
  std::mutex mutex;
  std::FILE* file = nullptr;
  bool echo = true;
  std::vector<Log::Capture*> captures;
};

// Built on first use, so logging also works during static initialisation.
LogState& state() {
  static LogState s;
  return s;
}

}  // namespace

void Log::write(Level level, const std::string& text) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  const char* tag = level == Level::Error ? "error" : "info";
  if (s.echo) std::fprintf(stderr, "[%s] %s\n", tag, text.c_str());
  if (s.file) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::fprintf(s.file, "%s [%s] %s\n", stamp, tag, text.c_str());
    // Flushed line by line, so that a crash doesn't lose lines still in the buffer.
    std::fflush(s.file);
  }
  for (Capture* c : s.captures) c->mLines.push_back({level, text});
}

void Log::openFile(const std::string& path) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  // If opening fails, file is null and write skips it.
  s.file = std::fopen(path.c_str(), "a");
}

void Log::closeFile() {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
}

void Log::setEcho(bool echo) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.echo = echo;
}

Log::Capture::Capture() {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.captures.push_back(this);
}

Log::Capture::~Capture() {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  // Removed by address, so captures may end in any order.
  std::erase(s.captures, this);
}

bool Log::Capture::contains(std::string_view text) const {
  return count(text) > 0;
}

bool Log::Capture::containsSubstring(std::string_view text) const {
  for (const Line& l : mLines)
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}

size_t Log::Capture::count(std::string_view text) const {
  size_t n = 0;
  for (const Line& l : mLines)
    if (l.text == text) ++n;
  return n;
}

}  // namespace lantai
