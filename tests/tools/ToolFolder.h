#pragma once
// A temporary folder for one run of the content tool: the tool works in <root>/work, so the folders the
// tool addresses with "../" (../cfg.txt, ../native, ../book) stay inside <root>.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Files.h"
#include "base/Log.h"
#include "tools/Configer.h"
#include "webtext/WebTextApp.h"

namespace lantai::testing {

class ToolFolder {
 public:
  ToolFolder() : mOld(std::filesystem::current_path()) {
    root = files::tempDirectory("webtext-test");
    work = root + "/work";
    files::createDirectories(work);
    std::filesystem::current_path(work);
    Configer::reset();
    Log::setEcho(false);
  }
  ~ToolFolder() {
    std::filesystem::current_path(mOld);
    files::removeAll(root);
    Configer::reset();
  }
  ToolFolder(const ToolFolder&) = delete;
  ToolFolder& operator=(const ToolFolder&) = delete;

  // Runs `webtext args...` in the work folder and returns its exit status.
  int run(std::vector<std::string> args) {
    args.insert(args.begin(), "webtext");
    return WebTextApp::run(args);
  }
  // Paths relative to the work folder.
  std::string read(const std::string& path) const { return files::readText(work + "/" + path); }
  bool exists(const std::string& path) const { return files::exists(work + "/" + path); }
  void write(const std::string& path, const std::string& text) const {
    const std::string full = work + "/" + path;
    files::createDirectories(files::parentPath(full));
    files::writeText(full, text);
  }

  std::string root;
  std::string work;

 private:
  std::filesystem::path mOld;
};

inline std::string fixture(const std::string& name) {
  return files::readText(std::string(LANTAI_SOURCE_DIR) + "/tests/tools/fixtures/" + name);
}

}  // namespace lantai::testing
