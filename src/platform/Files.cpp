/*
 * Wraps POSIX calls and std::filesystem so that failed operations throw FileError with the path
 * and the system's message, while the three queries exists, isFile and isDirectory answer false
 * instead. Reads and writes go through readBytes and writeBytes, and the text versions copy bytes
 * without converting encoding or line ends.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace lantai::files {
namespace {

// err defaults to errno at the call, so nothing that may change errno can come between the failure
// and this. Branches that clean up first pass a saved value.
[[noreturn]] void fail(const std::string& what, const std::string& path, int err = errno) {
  throw FileError(what + " " + path + ": " + std::strerror(err));
}

std::string uniqueSuffix() {
  // The process id separates processes and the atomic counter separates threads, so two writers do
  // not share a temporary name.
  static std::atomic<unsigned> counter{0};
  return std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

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

Bytes readBytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot open", path);
  struct stat st {};
  // Opening a directory read-only succeeds, so it has to be turned away here.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    fail("cannot read", path, err);
  }
  Bytes data;
  // The size is only a hint. The loop reads until read returns 0, so a file that grows or reports
  // size 0 is still read to its end.
  data.reserve(static_cast<size_t>(st.st_size));
  uint8_t buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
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

std::string readText(const std::string& path) {
  Bytes b = readBytes(path);
  return std::string(b.begin(), b.end());
}

// Writes a sibling temporary file and renames it over the target. Being in the same folder keeps
// the rename on one file system, where it is atomic: a reader opens either the old content or the
// complete new one.
void writeBytes(const std::string& path, const Bytes& data) {
  const std::string tmp = path + ".tmp-" + uniqueSuffix();
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail("cannot create", tmp);
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      fail("cannot write", path, err);
    }
    // write may take fewer bytes than asked; the next round continues after them.
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so this is checked before the old file
  // is replaced.
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    fail("cannot write", path, err);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    fail("cannot replace", path, err);
  }
}

void writeText(const std::string& path, const std::string& text) {
  writeBytes(path, Bytes(text.begin(), text.end()));
}

void createDirectories(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // An error does not matter if the folder is there anyway, for example because another process
  // made it meanwhile.
  if (ec && !fs::is_directory(path)) throw FileError("cannot create folder " + path + ": " + ec.message());
}

void removeAll(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) throw FileError("cannot delete " + path + ": " + ec.message());
}

// A path that does not exist is no error, here or in removeAll.
void removeFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) throw FileError("cannot delete " + path + ": " + ec.message());
}

void rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) fail("cannot rename " + from + " to", to);
}

// Returns bare names in no particular order, without descending. Links are followed, so a link to
// a folder counts as a folder; everything that is not a folder goes to listFiles.
static std::vector<std::string> list(const std::string& dir, bool wantDirs) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) throw FileError("cannot list " + dir + ": " + ec.message());
  for (const auto& entry : it) {
    std::error_code ec2;
    const bool isDir = entry.is_directory(ec2);
    if (isDir == wantDirs) out.push_back(entry.path().filename().string());
  }
  return out;
}

std::vector<std::string> listFiles(const std::string& dir) { return list(dir, false); }
std::vector<std::string> listDirectories(const std::string& dir) { return list(dir, true); }

// Trailing slashes go first, since fs::path gives "/a/b/" an empty filename. Here it yields "b",
// and parentPath yields "/a".
std::string fileName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return fs::path(p).filename().string();
}

std::string parentPath(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return fs::path(p).parent_path().string();
}

// Plain concatenation: unlike fs::path's operator/, an absolute b does not replace a.
std::string join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (a.back() == '/') return a + b;
  return a + "/" + b;
}

int64_t fileSize(const std::string& path) {
  std::error_code ec;
  const auto n = fs::file_size(path, ec);
  if (ec) throw FileError("cannot read size of " + path + ": " + ec.message());
  return static_cast<int64_t>(n);
}

std::string tempDirectory(const std::string& prefix) {
  std::string tmpl = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp creates the folder and writes its final name over the X's in tmpl. The caller has to
  // remove it.
  if (!::mkdtemp(tmpl.data())) fail("cannot create temporary folder", tmpl);
  return tmpl;
}

}  // namespace lantai::files
