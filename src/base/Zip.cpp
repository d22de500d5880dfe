// Zip archives of a folder through libzip.
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/DataServices.h"

namespace lantai::zip {
namespace fs = std::filesystem;

namespace {

// When zip_open fails there is no archive to ask for a message, only this code. The text lives
// inside the error object, so it is copied before zip_error_fini releases it.
std::string zipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// Discarding drops every pending change without writing, so a throw anywhere before zip_close
// leaves no partial archive behind.
struct Archive {
  zip_t* handle = nullptr;
  ~Archive() {
    if (handle) zip_discard(handle);
  }
};

}  // namespace

void zipFolder(const std::string& folder, const std::string& zipPath) {
  std::error_code ec;
  const fs::path root = fs::path(folder).lexically_normal();
  if (!fs::is_directory(root, ec)) throw DataError("Cannot zip " + folder + ": not a folder");
  fs::path base = root.filename();
  if (base.empty()) base = root.parent_path().filename();  // "dir/" normalises to a trailing empty name

  // Entries in a fixed order, so the same folder gives the same archive.
  std::vector<fs::path> entries;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (fs::equivalent(it->path(), fs::path(zipPath), ec)) continue;  // never pack the archive into itself
    // equivalent may report an error merely because the archive does not exist yet; left set, it
    // would look like a failed walk.
    ec.clear();
    entries.push_back(it->path());
  }
  if (ec) throw DataError("Cannot zip " + folder + ": " + ec.message());
  // Paths compare segment by segment, so a folder comes before its own contents.
  std::sort(entries.begin(), entries.end());

  fs::remove(zipPath, ec);
  int code = 0;
  Archive archive;
  archive.handle = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive.handle) throw DataError("Cannot create " + zipPath + ": " + zipErrorText(code));

  if (zip_dir_add(archive.handle, base.generic_string().c_str(), ZIP_FL_ENC_UTF_8) < 0)
    throw DataError("Cannot zip " + folder + ": " + zip_strerror(archive.handle));
  for (const fs::path& path : entries) {
    // With root /data/book, the file /data/book/x/1.txt is stored as book/x/1.txt.
    const std::string name = (base / path.lexically_relative(root)).generic_string();
    if (fs::is_directory(path, ec)) {
      if (zip_dir_add(archive.handle, name.c_str(), ZIP_FL_ENC_UTF_8) < 0)
        throw DataError("Cannot zip " + path.string() + ": " + zip_strerror(archive.handle));
      continue;
    }
    // Nothing is packed yet: libzip reads the file during zip_close, so it must still be there
    // then, and read errors can surface that late.
    zip_source_t* source = zip_source_file(archive.handle, path.c_str(), 0, -1);
    if (!source) throw DataError("Cannot read " + path.string() + ": " + zip_strerror(archive.handle));
    // On success the archive owns the source; on failure it is still ours to free.
    if (zip_file_add(archive.handle, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      zip_source_free(source);
      throw DataError("Cannot zip " + path.string() + ": " + zip_strerror(archive.handle));
    }
  }
  if (zip_close(archive.handle) < 0) {
    std::string text = zip_strerror(archive.handle);
    throw DataError("Cannot write " + zipPath + ": " + text);
  }
  // A successful zip_close has freed the handle, so the destructor must not discard it again.
  archive.handle = nullptr;
}

std::vector<std::string> entryNames(const std::string& zipPath) {
  int code = 0;
  Archive archive;
  archive.handle = zip_open(zipPath.c_str(), ZIP_RDONLY, &code);
  if (!archive.handle) throw DataError("Cannot open " + zipPath + ": " + zipErrorText(code));
  std::vector<std::string> names;
  const zip_int64_t count = zip_get_num_entries(archive.handle, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    // Names come in archive order; an entry whose name cannot be had is left out, so the result
    // can be shorter than the count.
    const char* name = zip_get_name(archive.handle, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (name) names.emplace_back(name);
  }
  return names;
}

}  // namespace lantai::zip
