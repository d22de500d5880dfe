#pragma once
// The webtext command: reads the tool's settings, runs one task of WebTextDownloader on the headless
// frame runtime until it ends, and returns the exit status.
#include <string>
#include <vector>

namespace lantai {

class WebTextApp {
 public:
  // args[0] is the program path. Returns 0 when the task ran to its end, 1 when it failed, 2 for a bad
  // command line or settings file.
  static int run(const std::vector<std::string>& args);
  static std::string usage();
};

}  // namespace lantai
