#pragma once
// What the benchmarks run on: a resources tree with the build's resources and corpus novels packed by pwpack
// as packaged books (after the build's own books when asked; empty when the corpus or pwpack is missing),
// and the options of a headless host.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Files.h"
#include "base/Log.h"
#include "platform/hosts/Launcher.h"

namespace lantai::bench {

inline std::string resourcesWithNovels(const std::vector<std::string>& novels, bool withBuildBooks) {
  namespace fs = std::filesystem;
  const std::string pwpack = std::string(LANTAI_BINARY_DIR) + "/apps/pwpack/pwpack";
  if (!files::isFile(pwpack)) return {};
  for (const std::string& id : novels)
    if (!files::isFile(std::string(LANTAI_CORPUS_DIR) + "/" + id + ".txt")) return {};
  const std::string tmp = files::tempDirectory("lantai-bench-books");
  const std::string res = tmp + "/resources";
  fs::create_directories(res + "/books");
  for (const auto& e : fs::directory_iterator(LANTAI_RESOURCES_DIR))
    if (e.path().filename() != "books")
      fs::create_symlink(e.path(), res + "/" + e.path().filename().string());
  std::string list;
  if (withBuildBooks) {
    list = files::readText(std::string(LANTAI_RESOURCES_DIR) + "/books/list.txt");
    for (const auto& e : fs::directory_iterator(std::string(LANTAI_RESOURCES_DIR) + "/books"))
      if (e.path().extension() == ".pw")
        fs::copy_file(e.path(), res + "/books/" + e.path().filename().string());
  }
  for (const std::string& id : novels) {
    const std::string cmd = pwpack + " book " + LANTAI_CORPUS_DIR + "/" + id + ".txt " + tmp + " --id " + id +
                            " >/dev/null && " + pwpack + " pack " + tmp + "/" + id + " " + res + "/books/" +
                            id + ".pw >/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
    list += (list.empty() ? "" : ";") + id;
  }
  files::writeText(res + "/books/list.txt", list);
  return res;
}

// A quiet headless host's options: the size, a data folder and a resources tree, no log file or echo.
inline LaunchOptions headlessOptions(int width, int height, const std::string& data,
                                     const std::string& resources) {
  LaunchOptions o;
  o.headless = true;
  o.width = width;
  o.height = height;
  o.dataDir = data;
  o.resourcesDir = resources;
  o.openLogFile = false;
  Log::setEcho(false);
  return o;
}

}  // namespace lantai::bench
