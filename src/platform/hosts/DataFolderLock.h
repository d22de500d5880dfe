#pragma once
// One process at a time owns a data folder: it holds an exclusive lock (flock) on <data>/lantai.lock, which
// the system drops when the process ends, however it ends, so a crash never leaves the folder locked. The
// file says who holds it ("PID reader" or "PID import"); it is never removed. In the browser there is no
// second process (the page's tabs have a lock of their own), and every call succeeds.
#include <optional>
#include <stdexcept>
#include <string>

namespace lantai {

// A second reader started on a data folder that another process owns.
class DataFolderBusyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DataFolderLock {
 public:
  enum class Role { Reader, Import };
  struct Holder {
    long pid = 0;
    Role role = Role::Reader;
  };

  // Takes the lock of dir (an existing folder) for this process: false when another process holds it. The
  // folder this process holds already stays held (with the new role); another one is let go first. A folder
  // where no lock file can be made (read-only) counts as held: nothing can be written there anyway.
  static bool acquire(const std::string& dir, Role role);
  static void release();
  // Whether this process holds dir's lock, and in which role.
  static bool holds(const std::string& dir);
  static Role role();
  // Who holds dir's lock, as its file says; none when no process holds it.
  static std::optional<Holder> holder(const std::string& dir);
  // "lantai (process 1234)" or "lantai --import (process 1234)".
  static std::string describe(const Holder& holder);
};

}  // namespace lantai
