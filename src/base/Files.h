#pragma once
// File system access used by the app and the tools. Errors raise FileError with the path in the message.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lantai {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file larger than the reader takes; size is what the file system gives for it.
class FileTooLargeError : public FileError {
 public:
  FileTooLargeError(const std::string& what, uint64_t size) : FileError(what), size(size) {}
  uint64_t size;
};

using Bytes = std::vector<uint8_t>;

namespace files {

bool exists(const std::string& path);  // file or folder
bool isFile(const std::string& path);
bool isDirectory(const std::string& path);
Bytes readBytes(const std::string& path);
// Reads a regular file and nothing else: a symbolic link, FIFO, device or socket is refused (FileError)
// without being followed or read, also when the name was swapped for one after a listing.
Bytes readRegularFile(const std::string& path);
// Reads a file the user named (a link to a regular file is followed) of at most maxBytes. Its size comes
// from the file system first: a larger file raises FileTooLargeError without a byte read, and a FIFO,
// device, folder or socket "not a regular file" without being read; a file that grows while it is read is
// refused at maxBytes + 1. A missing file is "no such file".
Bytes readFileAtMost(const std::string& path, uint64_t maxBytes);
// Why path cannot be read as a regular file, in the words of readFileAtMost; empty when it can.
std::string whyNotRegularFile(const std::string& path);
std::string readText(const std::string& path);
struct WriteOptions {
  // The file is synced to the disk before it replaces the old one, and its folder after, so that even a
  // power cut leaves the old file or the new one whole (the settings file; most files can be made again).
  bool durable = false;
  // Permissions of the new file (before the umask).
  unsigned mode = 0644;
  // Called when the temporary file is complete (and synced, when durable), before it replaces the old one;
  // an exception there ends the write as failed, the old file left as it was (tests).
  std::function<void()> beforeReplace;
};
// Writes through a temporary file in the same folder and renames it into place, so a reader never sees
// a half-written file and a failed write leaves the old one: the one atomic write of the tree.
void writeBytes(const std::string& path, const Bytes& data, const WriteOptions& options = {});
void writeText(const std::string& path, std::string_view text, const WriteOptions& options = {});
void createDirectories(const std::string& path);
void removeAll(const std::string& path);   // no error when absent
void removeFile(const std::string& path);  // no error when absent
void rename(const std::string& from, const std::string& to);
// Names (not paths) of the entries of a folder, sorted by name (byte order).
std::vector<std::string> listFiles(const std::string& dir);
std::vector<std::string> listDirectories(const std::string& dir);
// The entries of a folder by what they are themselves, links not followed (a link to a folder is a Link).
enum class EntryType { File, Directory, Link, Other };
struct Entry {
  std::string name;
  EntryType type;
};
std::vector<Entry> listEntries(const std::string& dir);
std::string fileName(const std::string& path);  // last segment
std::string parentPath(const std::string& path);
std::string join(const std::string& a, const std::string& b);
int64_t fileSize(const std::string& path);
std::string tempDirectory(const std::string& prefix);  // creates a fresh folder under the system temp
// A path as messages print it: control characters escaped (\n, \t, \xNN), so a newline in a file name
// cannot split or forge a line of the output or the log.
std::string shown(std::string_view path);

// Test seam: called before every rename and removal of this layer (also the atomic write's replace) with
// the operation ("rename", "replace", "remove") and its path; what it throws ends the operation, and a test
// may end the process there, as a crash would.
using FaultHook = std::function<void(std::string_view op, const std::string& path)>;
void setFaultHook(FaultHook hook);

}  // namespace files
}  // namespace lantai
