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

using Bytes = std::vector<uint8_t>;

namespace files {

bool exists(const std::string& path);  // file or folder
bool isFile(const std::string& path);
bool isDirectory(const std::string& path);
Bytes readBytes(const std::string& path);
// Reads a regular file and nothing else: a symbolic link, FIFO, device or socket is refused (FileError)
// without being followed or read, also when the name was swapped for one after a listing.
Bytes readRegularFile(const std::string& path);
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

}  // namespace files
}  // namespace lantai
