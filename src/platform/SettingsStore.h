#pragma once
// The persistent key-value store: string keys and values in memory, written on flush as one file in the
// data folder (temporary file, fsync, rename, fsync of the folder). A file that does not parse is moved
// aside, never deleted, and the store starts empty; the log says so.
#include <functional>
#include <map>
#include <string>

namespace lantai {

class SettingsStore {
 public:
  // Binds the store to its file and loads it. Until then the store is in memory only.
  static void open(const std::string& path);
  static const std::string& path();
  static std::string getString(const std::string& key, const std::string& defaultValue = "");
  static bool hasKey(const std::string& key);
  static void setString(const std::string& key, const std::string& value);
  static void deleteAll();
  // Writes the file; raises FileError when it cannot be written (the old file stays intact).
  static void flush();
  // Forgets everything in memory and unbinds the file (tests).
  static void reset();
  // Tests: called during flush at "temp-written" (the temporary file is complete and synced, the rename
  // has not happened). A hook that throws makes the flush fail there.
  static void setFlushHook(std::function<void(const std::string& stage)> hook);
};

}  // namespace lantai
