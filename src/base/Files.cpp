/*
 * Reads, writes, lists and removes files through POSIX calls and std::filesystem, and turns
 * failures into FileError with the path escaped by shown. Readers hold the whole content in
 * memory, and their type checks use the descriptor they then read, so a name swapped after the
 * open changes nothing. Both writers meet in writeAtomically, which fills a temporary file and
 * renames it over the target. Renames and removals first pass through beforeChange and the one
 * process-wide hook. The existence tests answer false where the others throw.
 */
#include "base/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace lantai::files {
namespace {

// The default err reads errno at the call, so a caller that runs close or another library call
// first must save the code and pass it.
[[noreturn]] void fail(const std::string& what, const std::string& path, int err = errno) {
  throw FileError(what + " " + shown(path) + ": " + std::strerror(err));
}

// A function-local static is built on first use, so the hook can be set or tested during static
// initialisation too.
FaultHook& faultHook() {
  static FaultHook hook;
  return hook;
}

// Runs ahead of the system call, so a hook that throws leaves the target untouched.
void beforeChange(std::string_view op, const std::string& path) {
  if (faultHook()) faultHook()(op, path);
}

// The process id keeps two processes apart and the atomic counter keeps threads and later calls
// apart: the third call in process 812 gives "812-2".
std::string uniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  return std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

// The error_code overload returns false instead of throwing, so a path that cannot be examined
// counts as absent.
bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool isFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool isDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

namespace {

// Reads an open file to its end and closes it; with regularOnly anything but a regular file is refused.
Bytes readOpenFile(int fd, const std::string& path, bool regularOnly) {
  struct stat st {};
  const bool statted = ::fstat(fd, &st) == 0;
  // Saved here because the close below may overwrite errno.
  const int statError = errno;
  if (!statted || S_ISDIR(st.st_mode) || (regularOnly && !S_ISREG(st.st_mode))) {
    ::close(fd);
    if (!statted) fail("cannot read", path, statError);
    if (S_ISDIR(st.st_mode)) fail("cannot read", path, EISDIR);
    throw FileError("cannot read " + shown(path) + ": not a regular file");
  }
  Bytes data;
  // The size is only a hint for the allocation; the loop reads until read returns 0, whatever
  // fstat reported.
  data.reserve(static_cast<size_t>(st.st_size));
  uint8_t buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal interrupted the read before any byte arrived, so it is simply repeated.
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      fail("cannot read", path, err);
    }
    if (n == 0) break;
    data.insert(data.end(), buf, buf + n);
  }
  ::close(fd);
  return data;
}

}  // namespace

Bytes readBytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot open", path);
  return readOpenFile(fd, path, false);
}

Bytes readRegularFile(const std::string& path) {
  // O_NOFOLLOW refuses a link, O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ELOOP) throw FileError("cannot read " + shown(path) + ": a symbolic link");
    fail("cannot open", path);
  }
  return readOpenFile(fd, path, true);
}

namespace {

// "no such file" for a name that is not there, the system's reason for anything else.
[[noreturn]] void failOpen(const std::string& path, int err) {
  if (err == ENOENT) throw FileError("no such file: " + shown(path));
  fail("cannot open", path, err);
}

[[noreturn]] void failNotRegular(const std::string& path) {
  throw FileError("cannot read " + shown(path) + ": not a regular file");
}

}  // namespace

// Judges by stat alone and opens nothing. The message is taken from the exception failOpen throws,
// so the wording cannot drift from that of readFileAtMost.
std::string whyNotRegularFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    try {
      failOpen(path, err);
    } catch (const FileError& e) {
      return e.what();
    }
  }
  if (!S_ISREG(st.st_mode)) return "cannot read " + shown(path) + ": not a regular file";
  return {};
}

Bytes readFileAtMost(const std::string& path, uint64_t maxBytes) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer (it is refused below, unread).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) failOpen(path, errno);
  // Closes the descriptor on every way out, the throws below included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail("cannot read", path);
  if (!S_ISREG(st.st_mode)) failNotRegular(path);
  const auto size = static_cast<uint64_t>(st.st_size);
  const auto tooLarge = [&](uint64_t n) {
    return FileTooLargeError(
        "cannot read " + shown(path) + ": larger than " + std::to_string(maxBytes) + " bytes", n);
  };
  if (size > maxBytes) throw tooLarge(size);
  // The byte beyond the size is room for the read that finds the end, so the buffer is never copied.
  Bytes data(static_cast<size_t>(size + 1));
  size_t used = 0;
  for (;;) {
    // One byte of room beyond the limit tells a file that grew past it.
    if (used == data.size()) {
      // With maxBytes 100 and a reported size of 100 the buffer has 101 bytes; filling the last
      // one proves growth past the limit and throws with 101.
      if (used > maxBytes) throw tooLarge(used);
      // Here used is at most maxBytes, so the new size exceeds it by at least one byte. A read
      // with no room would return 0 and pass for the end of the file.
      data.resize(static_cast<size_t>(std::min<uint64_t>(maxBytes + 1, used + 65536)));
    }
    const ssize_t n = ::read(fd, data.data() + used, data.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot read", path);
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  if (used > maxBytes) throw tooLarge(used);
  data.resize(used);
  return data;
}

std::string readText(const std::string& path) {
  Bytes b = readBytes(path);
  return std::string(b.begin(), b.end());
}

namespace {

void writeAtomically(const std::string& path, const char* data, size_t size, const WriteOptions& options) {
  // The temporary file sits beside the target because rename cannot cross file systems.
  const std::string tmp = path + ".tmp-" + uniqueSuffix();
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(options.mode));
  if (fd < 0) fail("cannot create", tmp);
  try {
    size_t done = 0;
    // write may take fewer bytes than offered, so it goes on from done. With size 0 the loop is
    // skipped and an empty file results.
    while (done < size) {
      const ssize_t n = ::write(fd, data + done, size - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        fail("cannot write", path);
      }
      done += static_cast<size_t>(n);
    }
    // Must come before the rename, or after a power cut the new name could stand for data that
    // never reached the disk.
    if (options.durable && ::fsync(fd) != 0) fail("cannot sync", path);
    const int closed = ::close(fd);
    // Cleared before the result is checked, so the handler below does not close the same number
    // again, which another thread may have received meanwhile.
    fd = -1;
    if (closed != 0) fail("cannot write", path);
    if (options.beforeReplace) options.beforeReplace();
    beforeChange("replace", path);
    if (::rename(tmp.c_str(), path.c_str()) != 0) fail("cannot replace", path);
  } catch (...) {
    // A failure before the close leaves fd open. The temporary file is removed in either case and
    // the first exception goes on to the caller.
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    throw;
  }
  // From here on the new file is in place, so no failure is reported. A bare name such as "a.txt"
  // has no parent, and "." is synced.
  if (options.durable) {
    // The rename lasts only once the folder's entry is on disk; a folder that cannot be synced still
    // holds the new file.
    const std::string dir = fs::path(path).has_parent_path() ? fs::path(path).parent_path().string() : ".";
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
  }
}

}  // namespace

void writeBytes(const std::string& path, const Bytes& data, const WriteOptions& options) {
  writeAtomically(path, reinterpret_cast<const char*>(data.data()), data.size(), options);
}

void writeText(const std::string& path, std::string_view text, const WriteOptions& options) {
  writeAtomically(path, text.data(), text.size(), options);
}

void createDirectories(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // An error does not count if the folder is there after all, for example when another process
  // made it at the same moment.
  if (ec && !fs::is_directory(path))
    throw FileError("cannot create folder " + shown(path) + ": " + ec.message());
}

void removeAll(const std::string& path) {
  beforeChange("remove", path);
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) throw FileError("cannot delete " + shown(path) + ": " + ec.message());
}

// fs::remove also deletes an empty folder, and a symbolic link itself rather than its target.
void removeFile(const std::string& path) {
  beforeChange("remove", path);
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) throw FileError("cannot delete " + shown(path) + ": " + ec.message());
}

void rename(const std::string& from, const std::string& to) {
  beforeChange("rename", from);
  // An existing file at the new name is replaced. fail escapes only its path argument, so the old
  // name goes through shown here.
  if (::rename(from.c_str(), to.c_str()) != 0) fail("cannot rename " + shown(from) + " to", to);
}

// Links are followed, so a link to a folder counts as a folder. Everything else, including an
// entry whose type cannot be read, falls on the files side.
static std::vector<std::string> list(const std::string& dir, bool wantDirs) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) throw FileError("cannot list " + shown(dir) + ": " + ec.message());
  for (const auto& entry : it) {
    std::error_code ec2;
    const bool isDir = entry.is_directory(ec2);
    if (isDir == wantDirs) out.push_back(entry.path().filename().string());
  }
  // By name: the file system's own order differs between file systems, machines and the browser's store.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> listFiles(const std::string& dir) {
  return list(dir, false);
}
std::vector<std::string> listDirectories(const std::string& dir) {
  return list(dir, true);
}

// Entries keep the order the file system gives. One whose status cannot be read is kept as Other,
// not dropped.
std::vector<Entry> listEntries(const std::string& dir) {
  std::vector<Entry> out;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) throw FileError("cannot list " + shown(dir) + ": " + ec.message());
  for (const auto& entry : it) {
    std::error_code ec2;
    const fs::file_status st = entry.symlink_status(ec2);
    EntryType type = EntryType::Other;
    if (fs::is_symlink(st))
      type = EntryType::Link;
    else if (fs::is_regular_file(st))
      type = EntryType::File;
    else if (fs::is_directory(st))
      type = EntryType::Directory;
    out.push_back({entry.path().filename().string(), type});
  }
  return out;
}

// Trailing slashes go first because std::filesystem sees an empty name after them: "a/b/" gives
// "b". The root "/" keeps its slash and gives an empty name.
std::string fileName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return fs::path(p).filename().string();
}

// Without the stripping "a/b/" would give "a/b" instead of "a". A single segment such as "b" gives
// an empty string.
std::string parentPath(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return fs::path(p).parent_path().string();
}

// Plain concatenation: b is appended even if it begins with a slash, where the / operator of
// fs::path would drop a.
std::string join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (a.back() == '/') return a + b;
  return a + "/" + b;
}

int64_t fileSize(const std::string& path) {
  std::error_code ec;
  const auto n = fs::file_size(path, ec);
  if (ec) throw FileError("cannot read size of " + shown(path) + ": " + ec.message());
  return static_cast<int64_t>(n);
}

std::string shown(std::string_view path) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(path.size());
  for (const char ch : path) {
    // Unsigned, so that bytes from 0x80 up pass the test below and UTF-8 names stay readable; as a
    // signed char they would be negative.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7f) {
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += "\\x";
      // High half first, then low: byte 0x1b becomes \x1b.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Replaces the previous hook; an empty one switches the calls off.
void setFaultHook(FaultHook hook) {
  faultHook() = std::move(hook);
}

std::string tempDirectory(const std::string& prefix) {
  std::string tmpl = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp overwrites the six X in place, so tmpl holds the real folder name afterwards.
  if (!::mkdtemp(tmpl.data())) fail("cannot create temporary folder", tmpl);
  return tmpl;
}

}  // namespace lantai::files
