/*
 * Packs folders or in-memory files into one stream and unpacks them again, with gzip around it.
 * The stream holds a folder count and folder paths, a file count and rows of path, offset and
 * length, then the contents; offsets count from the start of the stream. Readers must therefore
 * pass the folder table before the file table, and each row is checked against the stream before
 * its span is used. Unpacking reads the whole table, vets the paths, compares them with what is on
 * disk, and only then writes entries. Bad archive data raises ArchiveError, while failed system
 * calls raise FileError.
 */
#include "content/FileCompresser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "base/AppConfig.h"
#include "base/DataServices.h"
#include "base/Log.h"

namespace fs = std::filesystem;

namespace lantai {
namespace {

[[noreturn]] void bad(const std::string& what) {
  throw ArchiveError("bad archive: " + what);
}

// Smallest encodings: a string is at least its one-byte prefix; a file row adds two 64-bit numbers.
constexpr size_t kMinFolderRow = 1;
constexpr size_t kMinFileRow = 1 + 8 + 8;

// A count is believed only if that many of the smallest rows would fit in what is left, so a
// forged number cannot cause a huge reserve. With 100 bytes left, 5 file rows (85 bytes) pass and
// 6 (102 bytes) are refused.
int32_t readCount(BinaryReader& br, size_t minRow, const char* what) {
  const int32_t n = br.readInt32();
  if (n < 0) bad(std::string("negative ") + what + " count " + std::to_string(n));
  if (static_cast<uint64_t>(n) * minRow > br.remaining())
    bad(std::string(what) + " count " + std::to_string(n) + " does not fit in the stream");
  return n;
}

// Length is compared with the room after offset rather than adding the two, since the sum of two
// large values could overflow. In a 100-byte stream, offset 90 with length 11 is refused, while
// offset 100 with length 0 passes.
void checkSpan(const BinaryReader& br, std::string_view path, int64_t offset, int64_t length) {
  if (offset < 0 || length < 0 || static_cast<uint64_t>(offset) > br.size() ||
      static_cast<uint64_t>(length) > br.size() - static_cast<uint64_t>(offset))
    bad("entry " + std::string(path) + " (offset " + std::to_string(offset) + ", length " +
        std::to_string(length) + ") lies outside the " + std::to_string(br.size()) + "-byte stream");
}

// Must be called straight after the failing call, before anything else can change errno.
std::string errnoText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// Why writing root/rel could leave root or cannot be done, or empty when it is fine: every existing
// folder component must be a real folder (no symbolic link). A link where a file goes is fine: it is
// replaced, not followed.
std::string blockedReason(const fs::path& root, const std::string& rel, bool isFile) {
  // For rel "a/b/c" the loop looks at root/a, root/a/b and root/a/b/c in turn, so a link or file
  // halfway is met before anything beneath it.
  fs::path cur = root;
  size_t start = 0;
  for (;;) {
    const size_t slash = rel.find('/', start);
    const bool last = slash == std::string::npos;
    cur /= rel.substr(start, last ? std::string::npos : slash - start);
    std::error_code ec;
    // symlink_status describes the link itself; status would follow it and hide it.
    const auto type = fs::symlink_status(cur, ec).type();
    if (ec || type == fs::file_type::not_found) return {};  // nothing below exists yet
    if (type == fs::file_type::symlink && !(last && isFile)) return "would lead outside through a link";
    if (last) {
      if (isFile && type == fs::file_type::directory) return "is a folder on disk";
      if (!isFile && type != fs::file_type::directory) return "is a file on disk";
      return {};
    }
    if (type != fs::file_type::directory) return "runs through a file on disk";
    start = slash + 1;
  }
}

// Replaces any file of that name and writes length bytes in pieces of at most 2048, refusing to follow a
// link planted at the path.
void writeEntryFile(const std::string& target, const uint8_t* data, uint64_t length) {
  // lstat and unlink both act on a link rather than on its target, so what the link points to is
  // left alone.
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw ArchiveError("cannot unpack " + target + ": a folder of that name exists");
    if (::unlink(target.c_str()) != 0) throw FileError(errnoText("cannot replace", target));
  }
  // O_EXCL makes this fail if something appeared at the path after the unlink, and O_NOFOLLOW
  // refuses a link there. Both guard the last component only, so the caller has to vet the parent
  // folder.
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) throw FileError(errnoText("cannot create", target));
  uint64_t done = 0;
  while (done < length) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(length - done, FileCompresser::kPieceSize));
    // write may take fewer bytes than asked, so progress follows its result and not the piece
    // size.
    const ssize_t n = ::write(fd, data + done, piece);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The message is built before close, which may overwrite errno.
      const std::string msg = errnoText("cannot write", target);
      ::close(fd);
      throw FileError(msg);
    }
    done += static_cast<uint64_t>(n);
  }
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0) throw FileError(errnoText("cannot write", target));
}

std::vector<std::string> sortedNames(std::vector<std::string> names) {
  // Byte order, so the same folder always packs to the same archive.
  std::sort(names.begin(), names.end());
  return names;
}

Bytes gzipOut(const Bytes& stream, int level) {
  return gzip::compress(stream.data(), stream.size(), level);
}

}  // namespace

namespace {

// An absent or empty setting gives the fallback silently; one that is refused is logged first.
uint64_t byteCountSetting(const char* key, uint64_t fallback) {
  const auto v = AppConfig::find(key);
  if (!v || v->empty()) return fallback;
  try {
    size_t used = 0;
    const unsigned long long n = std::stoull(*v, &used);
    // stoull stops at the first character it cannot use: "64M" parses as 64 with 2 of 3 characters
    // used, and is refused for that. Zero is refused as well.
    if (used == v->size() && n > 0) return n;
  } catch (const std::exception&) {
  }
  Log::error("{0} {1} is not a byte count; using {2}", key, *v, fallback);
  return fallback;
}

}  // namespace

uint64_t FileCompresser::sizeLimit() {
  return byteCountSetting("archiveSizeLimit", kDefaultSizeLimit);
}

// No method here applies this limit by itself; a caller has to pass it to the decompressStream
// overload that takes one.
uint64_t FileCompresser::catalogueSizeLimit() {
  return byteCountSetting("catalogueSizeLimit", kDefaultCatalogueSizeLimit);
}

// The configured limit is looked up on each call.
Bytes FileCompresser::decompressStream(const Bytes& indata) {
  return gzip::decompress(indata, sizeLimit());
}

Bytes FileCompresser::decompressStream(const Bytes& indata, uint64_t limit) {
  return gzip::decompress(indata, limit);
}

// The compressed file is fed to the inflater through a callback instead of being loaded first.
Bytes FileCompresser::decompressFile(const std::string& inpath) {
  const int fd = ::open(inpath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileError(errnoText("cannot open", inpath));
  // Closes the descriptor on every way out, including a throw from the callback or the inflater.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // Returns 0 at the end of the file and may return less than n. An interrupted read is retried,
  // not reported.
  auto read = [&](uint8_t* buf, size_t n) -> size_t {
    for (;;) {
      const ssize_t r = ::read(fd, buf, n);
      if (r >= 0) return static_cast<size_t>(r);
      if (errno != EINTR) throw FileError(errnoText("cannot read", inpath));
    }
  };
  return gzip::decompressStream(read, kPieceSize, sizeLimit());
}

// Paths are copied, so the index stays usable after the stream is gone. The reader must stand at
// the start of the stream and is left just behind the table.
ArchiveIndex FileCompresser::readIndex(BinaryReader& br) {
  ArchiveIndex index;
  const int32_t folderCount = readCount(br, kMinFolderRow, "folder");
  index.folders.reserve(static_cast<size_t>(folderCount));
  for (int32_t i = 0; i < folderCount; ++i) index.folders.push_back(br.readString());
  const int32_t fileCount = readCount(br, kMinFileRow, "file");
  index.files.reserve(static_cast<size_t>(fileCount));
  for (int32_t i = 0; i < fileCount; ++i) {
    ArchiveEntry e;
    e.path = br.readString();
    e.offset = br.readInt64();
    e.length = br.readInt64();
    checkSpan(br, e.path, e.offset, e.length);
    index.files.push_back(std::move(e));
  }
  return index;
}

// Hands out the position of each row's path prefix, from which a caller can seek and read the row
// again without keeping a copy. Rows are checked as they are met, so the callback may already have
// run for earlier rows when a later one throws; results should be kept only after a normal return.
void FileCompresser::forEachFileRow(BinaryReader& br, const std::function<void(size_t row)>& each) {
  const int32_t folderCount = readCount(br, kMinFolderRow, "folder");
  for (int32_t i = 0; i < folderCount; ++i) br.readStringView();
  const int32_t fileCount = readCount(br, kMinFileRow, "file");
  for (int32_t i = 0; i < fileCount; ++i) {
    const size_t row = br.position();
    const std::string_view path = br.readStringView();
    const int64_t offset = br.readInt64();
    const int64_t length = br.readInt64();
    checkSpan(br, path, offset, length);
    each(row);
  }
}

// Expects the reader at the start of the stream. The scan stops at the first match, so the first
// of two equal paths wins and later rows are not checked. A hit leaves the reader behind the
// entry's contents, so another lookup needs a seek to 0.
std::optional<Bytes> FileCompresser::DecompressOneFile(BinaryReader& br, const std::string& path) {
  const int32_t folderCount = readCount(br, kMinFolderRow, "folder");
  for (int32_t i = 0; i < folderCount; ++i) br.readStringView();
  const int32_t fileCount = readCount(br, kMinFileRow, "file");
  for (int32_t i = 0; i < fileCount; ++i) {
    const std::string_view name = br.readStringView();
    const int64_t offset = br.readInt64();
    const int64_t length = br.readInt64();
    checkSpan(br, name, offset, length);
    if (name == path) {
      // checkSpan has already ruled out negative values and spans past the end, so the casts keep
      // the values.
      br.seek(static_cast<uint64_t>(offset));
      const uint8_t* p = br.readBytes(static_cast<uint64_t>(length));
      return Bytes(p, p + length);
    }
  }
  return std::nullopt;
}

// The whole stream is inflated for one entry. The result is a copy, so it outlives the local
// stream.
std::optional<Bytes> FileCompresser::Decompress(const Bytes& indata, const std::string& path) {
  const Bytes stream = decompressStream(indata);
  BinaryReader br(stream);
  return DecompressOneFile(br, path);
}

std::optional<Bytes> FileCompresser::Decompress(const std::string& inpath, const std::string& path) {
  const Bytes stream = decompressFile(inpath);
  BinaryReader br(stream);
  return DecompressOneFile(br, path);
}

// An empty result means the path is acceptable; otherwise the words complete a message of the form
// "entry path ... has ...".
std::string FileCompresser::unsafePathReason(const std::string& path) {
  if (path.empty()) return "an empty path";
  if (path.front() == '/') return "an absolute path";
  if (path.find('\\') != std::string::npos) return "a backslash";
  if (path.find('\0') != std::string::npos) return "a NUL byte";
  // Segments are compared whole, so "..a" passes while "a/../b" does not. "a//b", and "a/b/" with
  // its trailing slash, yield an empty segment and are refused.
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const std::string_view seg =
        std::string_view(path).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (seg.empty()) return "an empty segment";
    if (seg == "..") return "a \"..\" segment";
    if (seg == ".") return "a \".\" segment";
    if (slash == std::string::npos) return {};
    start = slash + 1;
  }
}

void FileCompresser::DecompressOneFolder(BinaryReader& br, const std::string& info) {
  DecompressOneFolder(br, info, [](const std::string&) { return true; });
}

// keep is asked about each folder and file path by itself. It narrows what is written, not what is
// checked: a bad path refuses the archive even if keep would have dropped it.
void FileCompresser::DecompressOneFolder(BinaryReader& br, const std::string& info,
                                         const std::function<bool(const std::string&)>& keep) {
  ArchiveIndex index = readIndex(br);

  // Check everything before the first write, so a refused archive leaves the folder as it was.
  for (const auto& f : index.folders)
    if (const std::string why = unsafePathReason(f); !why.empty())
      throw ArchiveError("archive refused: entry path \"" + f + "\" has " + why);
  for (const auto& e : index.files)
    if (const std::string why = unsafePathReason(e.path); !why.empty())
      throw ArchiveError("archive refused: entry path \"" + e.path + "\" has " + why);
  // The folders the entries need, and the files, of the whole archive or of its kept part.
  std::set<std::string> filePaths;
  std::set<std::string> folderPaths;
  // Runs twice, before and after the filter, so it clears both sets first. For "a/b/c.txt" it adds
  // the folders "a" and "a/b", which the archive need not list itself.
  auto collect = [&] {
    filePaths.clear();
    folderPaths.clear();
    auto addParents = [&](const std::string& p) {
      for (size_t s = p.find('/'); s != std::string::npos; s = p.find('/', s + 1))
        folderPaths.insert(p.substr(0, s));
    };
    for (const auto& f : index.folders) {
      folderPaths.insert(f);
      addParents(f);
    }
    for (const auto& e : index.files) {
      filePaths.insert(e.path);
      addParents(e.path);
    }
  };
  // This first pass covers the whole archive, so a path used as both file and folder is found even
  // outside the kept part.
  collect();
  for (const auto& p : filePaths)
    if (folderPaths.count(p))
      throw ArchiveError("archive refused: \"" + p + "\" is both a file and a folder");
  std::erase_if(index.folders, [&](const std::string& f) { return !keep(f); });
  std::erase_if(index.files, [&](const ArchiveEntry& e) { return !keep(e.path); });
  // Collected again so that the disk checks below look only at paths that will be written.
  collect();

  // The output folder has to exist before canonical can resolve it. Links in the caller's own path
  // are resolved here and accepted; the checks below concern what lies beneath it.
  files::createDirectories(info);
  std::error_code ec;
  const fs::path root = fs::canonical(info, ec);
  if (ec) throw FileError("cannot open folder " + info + ": " + ec.message());
  for (const auto& p : folderPaths)
    if (auto why = blockedReason(root, p, false); !why.empty())
      throw ArchiveError("archive refused: \"" + p + "\" " + why + " in " + info);
  for (const auto& p : filePaths)
    if (auto why = blockedReason(root, p, true); !why.empty())
      throw ArchiveError("archive refused: \"" + p + "\" " + why + " in " + info);

  // These are the folders listed outright, which may be empty; the parents of files are made in
  // the loop below.
  for (const auto& f : index.folders) files::createDirectories((root / f).string());
  for (const auto& e : index.files) {
    const fs::path target = root / e.path;
    files::createDirectories(target.parent_path().string());
    // A link planted between the check and now still must not take the write elsewhere.
    const fs::path parent = fs::canonical(target.parent_path(), ec);
    // The closing slash makes this a test on whole segments: with root /out, the parent /out2/x
    // begins with "/out" but not with "/out/".
    const std::string rootText = root.string() + "/";
    if (ec || (parent != root && parent.string().rfind(rootText, 0) != 0))
      throw ArchiveError("archive refused: \"" + e.path + "\" would lead outside " + info);
    // The bytes go straight from the stream, so its buffer must live until the loop ends;
    // readIndex has checked the span. If a path occurs twice, the later row replaces the file
    // written for the earlier one.
    writeEntryFile(target.string(), br.data() + e.offset, static_cast<uint64_t>(e.length));
  }
}

// A missing archive is only logged, and nothing is created; a damaged or refused one throws.
void FileCompresser::DecompressAll(const std::string& inpath, const std::string& outpath) {
  if (!files::isFile(inpath)) {
    Log::error("can't found : {0}", inpath);
    return;
  }
  const Bytes stream = decompressFile(inpath);
  BinaryReader br(stream);
  DecompressOneFolder(br, outpath);
}

// path is the name inside the archive and info the place on disk; both grow together through the
// recursion. A folder's own files are listed before those of its subfolders. A folder with
// contents gets no row of its own, because the paths beneath it imply it.
void FileCompresser::FileDatasInFolder(const std::string& path, const std::string& info,
                                       std::vector<FolderData>& efs, std::vector<FileData>& fds) {
  // Regular files and real folders only: a link could pull in a file from outside the folder (or
  // /dev/zero, which never ends) and a FIFO or device can block or never end. They are skipped and
  // said so; a folder left with nothing to pack is kept as an empty folder.
  std::vector<std::string> fileNames, dirNames;
  for (const files::Entry& e : files::listEntries(info)) {
    if (e.type == files::EntryType::File)
      fileNames.push_back(e.name);
    else if (e.type == files::EntryType::Directory)
      dirNames.push_back(e.name);
    else
      Log::info("skipped {0}: {1}", files::join(info, e.name),
                e.type == files::EntryType::Link ? "a symbolic link is not packed"
                                                 : "not a regular file or folder");
  }
  fileNames = sortedNames(std::move(fileNames));
  dirNames = sortedNames(std::move(dirNames));
  if (fileNames.empty() && dirNames.empty()) {
    efs.push_back({path, info});
    return;
  }
  // The offset stays 0 here; CompressOneFolder fills it in.
  for (const auto& name : fileNames) fds.push_back({path + "/" + name, files::join(info, name), 0});
  for (const auto& name : dirNames) FileDatasInFolder(path + "/" + name, files::join(info, name), efs, fds);
}

// Offsets are taken from the writer's position, so the writer must be empty on entry. Contents are
// read one file at a time, after the table has been laid out with placeholders.
void FileCompresser::CompressOneFolder(BinaryWriter& bw, const std::string& info) {
  std::vector<FolderData> efs;
  std::vector<FileData> fds;
  // The first segment is the folder's own name, also when it was given as "." or with a trailing "/".
  const std::string name = files::fileName(fs::absolute(fs::path(info)).lexically_normal().string());
  FileDatasInFolder(name, info, efs, fds);
  // Both counts are stored as signed 32-bit numbers.
  if (efs.size() > INT32_MAX || fds.size() > INT32_MAX) throw ArchiveError("too many entries in " + info);

  bw.writeInt32(static_cast<int32_t>(efs.size()));
  for (const auto& f : efs) bw.writeString(f.path);
  bw.writeInt32(static_cast<int32_t>(fds.size()));
  for (auto& f : fds) {
    bw.writeString(f.path);
    // For now this remembers where the row's two placeholders lie, not where the contents start.
    f.offset = static_cast<int64_t>(bw.position());
    bw.writeInt64(0);
    bw.writeInt64(0);
  }
  for (const auto& f : fds) {
    // The contents go to the current end of the stream. The writer jumps back to patch offset and
    // length, and must return to p, or the contents would overwrite the table.
    const size_t p = bw.size();
    // The length written comes from the bytes actually read, so a size that changed since the
    // listing does no harm.
    const Bytes content = files::readRegularFile(f.info);
    bw.seek(static_cast<size_t>(f.offset));
    bw.writeInt64(static_cast<int64_t>(p));
    bw.writeInt64(static_cast<int64_t>(content.size()));
    bw.seek(p);
    bw.writeBytes(content);
  }
}

// Builds the same layout as CompressOneFolder, but from memory and without going back. One file
// "a/b" of 5 bytes and no folders: the counts take 8 bytes and the row 1 + 3 + 16 = 20, so the
// contents start at 28 and the stream is 33 bytes long.
Bytes FileCompresser::packStream(const std::vector<std::string>& emptyFolders,
                                 const std::vector<PackedFile>& files) {
  if (emptyFolders.size() > INT32_MAX || files.size() > INT32_MAX) throw ArchiveError("too many entries");
  BinaryWriter bw;
  bw.writeInt32(static_cast<int32_t>(emptyFolders.size()));
  for (const auto& f : emptyFolders) bw.writeString(f);
  bw.writeInt32(static_cast<int32_t>(files.size()));
  // The table's size is known from the paths alone, so each offset is written as its row is.
  size_t tableEnd = bw.position();
  for (const auto& f : files) {
    size_t prefix = 1;
    // Has to match the length prefix writeString produces, or every offset would be off. A
    // 200-byte path needs 2 bytes: 200 is at least 128, and 200 >> 7 is 1.
    for (uint64_t n = f.path.size(); n >= 0x80; n >>= 7) ++prefix;
    tableEnd += prefix + f.path.size() + 16;
  }
  size_t total = tableEnd;
  for (const auto& f : files) total += f.content.size();
  bw.reserve(total);
  size_t offset = tableEnd;
  for (const auto& f : files) {
    bw.writeString(f.path);
    bw.writeInt64(static_cast<int64_t>(offset));
    bw.writeInt64(static_cast<int64_t>(f.content.size()));
    offset += f.content.size();
  }
  // Contents must follow in the order of the rows, since the offsets were summed that way.
  for (const auto& f : files)
    bw.writeBytes(reinterpret_cast<const uint8_t*>(f.content.data()), f.content.size());
  return bw.take();
}

// Gives a stream with no folders and a single row, the file's bare name. Like the folder form, it
// needs an empty writer.
void FileCompresser::CompressOneFile(BinaryWriter& bw, const std::string& info) {
  const Bytes content = files::readBytes(info);
  bw.writeInt32(0);
  bw.writeInt32(1);
  bw.writeString(files::fileName(info));
  // The position is taken before this number is written; the offset and length fill the next 16
  // bytes, and the contents follow. A 5-letter name ends at 4 + 4 + 1 + 5 = 14, so its offset is
  // 30.
  bw.writeInt64(static_cast<int64_t>(bw.position() + 16));
  bw.writeInt64(static_cast<int64_t>(content.size()));
  bw.writeBytes(content);
}

void FileCompresser::CompressAll(const std::string& inpath, const std::string& outpath, int level) {
  BinaryWriter bw;
  if (files::isDirectory(inpath)) {
    CompressOneFolder(bw, inpath);
  } else if (files::isFile(inpath)) {
    CompressOneFile(bw, inpath);
  } else {
    Log::error("can't found : {0}", inpath);
  }
  // The output is touched only once the whole stream has been built and compressed, so an error
  // while reading the input leaves an earlier archive in place.
  files::writeBytes(outpath, gzipOut(bw.data(), level));
}

}  // namespace lantai
