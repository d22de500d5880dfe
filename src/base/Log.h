#pragma once
// The runtime log: info and error lines with "{0}" placeholders, to stderr and to a log file in the data
// folder. Tests capture the lines with Log::Capture.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Format.h"

namespace lantai {

class Log {
 public:
  enum class Level { Info, Error };
  struct Line {
    Level level;
    std::string text;
  };

  template <typename... Args>
  static void info(std::string_view pattern, const Args&... args) {
    write(Level::Info, format(pattern, args...));
  }
  template <typename... Args>
  static void error(std::string_view pattern, const Args&... args) {
    write(Level::Error, format(pattern, args...));
  }
  // Writes text as it is (no placeholders).
  static void write(Level level, const std::string& text);

  // Opens (appending) the log file; lines before this go to stderr only.
  static void openFile(const std::string& path);
  static void closeFile();
  // stderr output can be silenced (tests and benchmarks keep their output readable).
  static void setEcho(bool echo);

  // Collects every line written while it lives; captures nest.
  class Capture {
   public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    const std::vector<Line>& lines() const { return mLines; }
    bool contains(std::string_view text) const;  // a line equal to text
    bool containsSubstring(std::string_view text) const;
    size_t count(std::string_view text) const;
    void clear() { mLines.clear(); }

   private:
    friend class Log;
    std::vector<Line> mLines;
  };
};

}  // namespace lantai
