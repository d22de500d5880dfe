/*
 * Holds at most one folder's lock per process, in a single static record of descriptor, folder and
 * role. acquire opens the lock file, takes the lock without waiting and then writes the process id
 * and role into it; the lock lasts as long as the descriptor stays open. Other processes call
 * holder, which probes the lock before reading that text, because the text outlives the lock.
 */
#include "platform/hosts/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "base/Files.h"
#include "base/Log.h"

namespace lantai {
namespace {

struct Held {
  int fd = -1;
  std::string dir;
  DataFolderLock::Role role = DataFolderLock::Role::Reader;
};

Held& held() {
  static Held h;
  return h;
}

#ifndef __EMSCRIPTEN__
std::string lockPath(const std::string& dir) {
  return files::join(dir, "lantai.lock");
}

const char* roleName(DataFolderLock::Role role) {
  return role == DataFolderLock::Role::Import ? "import" : "reader";
}

void writeHolder(int fd, DataFolderLock::Role role) {
  const std::string text = std::to_string(::getpid()) + " " + roleName(role) + "\n";
  // Truncating first keeps the tail of a longer earlier entry from surviving behind the new one.
  if (::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
    Log::error("cannot write the data folder's lock file: {0}", std::strerror(errno));
}
#endif

}  // namespace

bool DataFolderLock::acquire(const std::string& dir, Role role) {
#ifdef __EMSCRIPTEN__
  (void)dir;
  held().role = role;
  return true;
#else
  Held& h = held();
  // Opening the file again would give a second descriptor whose flock conflicts with our own, so a
  // folder already held only has its role updated. Folders are compared as plain strings.
  if (h.fd >= 0 && h.dir == dir) {
    if (h.role != role) writeHolder(h.fd, role);
    h.role = role;
    return true;
  }
  // The previous folder is let go before the new one is tried, so a false result leaves this
  // process holding neither.
  release();
  // Close-on-exec: a program the reader starts must not keep the folder locked after it.
  const int fd = ::open(lockPath(dir).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::error("cannot make the lock file of the data folder {0}: {1}", files::shown(dir),
               std::strerror(errno));
    // Nothing is recorded here, so holds() stays false although acquire succeeded.
    return true;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // close may change errno, so it is saved first.
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return false;
    Log::error("cannot lock the data folder {0}: {1}", files::shown(dir), std::strerror(err));
    return true;
  }
  h = {fd, dir, role};
  writeHolder(fd, role);
  return true;
#endif
}

void DataFolderLock::release() {
  Held& h = held();
  if (h.fd >= 0) ::close(h.fd);  // closing the only descriptor drops the lock
  h = {};
}

bool DataFolderLock::holds(const std::string& dir) {
  return held().fd >= 0 && held().dir == dir;
}

DataFolderLock::Role DataFolderLock::role() {
  return held().role;
}

std::optional<DataFolderLock::Holder> DataFolderLock::holder(const std::string& dir) {
#ifdef __EMSCRIPTEN__
  (void)dir;
  return std::nullopt;
#else
  // Our own lock has to be answered from the record: the probe below uses a new descriptor, which
  // our exclusive lock would refuse.
  if (holds(dir)) return Holder{static_cast<long>(::getpid()), held().role};
  const int fd = ::open(lockPath(dir).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // A shared lock is granted only while nobody holds the exclusive one.
  if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
    ::close(fd);
    return std::nullopt;
  }
  char buf[64] = {};
  // Reading one byte less than the zeroed buffer keeps it terminated for strtol. An empty file
  // gives pid 0 and the Reader role, and describe then prints "unknown" for the process.
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  ::close(fd);
  Holder out;
  const std::string_view text(buf, n > 0 ? static_cast<size_t>(n) : 0);
  out.pid = std::strtol(buf, nullptr, 10);
  if (text.find("import") != std::string_view::npos) out.role = Role::Import;
  return out;
#endif
}

std::string DataFolderLock::describe(const Holder& holder) {
  const std::string pid = holder.pid > 0 ? std::to_string(holder.pid) : "unknown";
  return std::string(holder.role == Role::Import ? "lantai --import" : "lantai") + " (process " + pid + ")";
}

}  // namespace lantai
