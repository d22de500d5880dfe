#pragma once
// Book archives (.pw): one gzip stream of a folder tree. Little-endian content: folderCount (int32) and
// the paths of the folders that hold nothing, fileCount (int32) and per file its path, absolute offset
// (int64) and length (int64) in the decompressed stream, then the file data in table order. Strings are
// a 7-bit length prefix and UTF-8 bytes; paths use "/" and begin with the packed folder's own name.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Files.h"
#include "content/BinaryReader.h"
#include "content/BinaryWriter.h"

namespace lantai {

// A folder that contains neither files nor folders, collected while packing.
struct FolderData {
  std::string path;  // entry path
  std::string info;  // the folder on disk
};

// A file collected while packing; offset is where its offset placeholder was written.
struct FileData {
  std::string path;  // entry path
  std::string info;  // the file on disk
  int64_t offset = 0;
};

// A file of an archive made from memory: its entry path and bytes.
struct PackedFile {
  std::string path;
  std::string_view content;
};

// One row of an archive's file table, as read.
struct ArchiveEntry {
  std::string path;
  int64_t offset = 0;
  int64_t length = 0;
};

// The tables of a decompressed stream, checked against it.
struct ArchiveIndex {
  std::vector<std::string> folders;
  std::vector<ArchiveEntry> files;
};

class FileCompresser {
 public:
  // The entry's bytes, or none when no entry has that path (exact comparison, first match wins).
  // Raises DataError for input that is not gzip and ArchiveError for an inconsistent stream.
  static std::optional<Bytes> Decompress(const Bytes& indata, const std::string& path);
  static std::optional<Bytes> Decompress(const std::string& inpath, const std::string& path);
  // Writes every folder and file of the archive below outpath. A missing archive is logged and ignored.
  // The whole archive is checked before anything is written: an entry path that is absolute, has empty,
  // "." or ".." segments, a backslash or a NUL, or would lead outside outpath refuses it (ArchiveError).
  static void DecompressAll(const std::string& inpath, const std::string& outpath);
  // Packs a folder or a single file into the archive outpath (replaced). A missing input is logged and
  // an archive of an empty stream is written. Inside a folder only regular files and folders are packed;
  // symbolic links, FIFOs, devices and sockets are skipped (logged), never followed or opened. level is
  // zlib's (1 fastest, 9 smallest).
  static void CompressAll(const std::string& inpath, const std::string& outpath, int level = 9);

  static std::optional<Bytes> DecompressOneFile(BinaryReader& br, const std::string& path);
  static void DecompressOneFolder(BinaryReader& br, const std::string& info);
  // The same for the entries whose path keep accepts; the others are skipped (every path is still checked).
  static void DecompressOneFolder(BinaryReader& br, const std::string& info,
                                  const std::function<bool(const std::string&)>& keep);
  static void CompressOneFolder(BinaryWriter& bw, const std::string& info);
  // The decompressed stream of an archive of these empty folders and files, in the order given (a folder
  // packs its files in byte order of their names, then its folders), without touching the disk.
  static Bytes packStream(const std::vector<std::string>& emptyFolders, const std::vector<PackedFile>& files);
  static void CompressOneFile(BinaryWriter& bw, const std::string& info);
  static void FileDatasInFolder(const std::string& path, const std::string& info,
                                std::vector<FolderData>& efs, std::vector<FileData>& fds);

  // The decompressed stream of an archive held in memory or in a file (read in pieces of 2048 bytes),
  // limited to sizeLimit() bytes.
  static Bytes decompressStream(const Bytes& indata);
  static Bytes decompressStream(const Bytes& indata, uint64_t limit);
  static Bytes decompressFile(const std::string& inpath);
  // Reads both tables from the start of a decompressed stream, checking every count, string, offset and
  // length against it.
  static ArchiveIndex readIndex(BinaryReader& br);
  // The same checks without copying a path: each file row's position in the stream, in table order.
  static void forEachFileRow(BinaryReader& br, const std::function<void(size_t row)>& each);
  // The decompressed-size limit of a book: the setting "archiveSizeLimit" in bytes, 64 MiB by default.
  static uint64_t sizeLimit();
  // The limit of the downloaded catalogue: the setting "catalogueSizeLimit", 16 MiB by default.
  static uint64_t catalogueSizeLimit();
  // Why an entry path may not be unpacked, or empty when it may.
  static std::string unsafePathReason(const std::string& path);

  static constexpr uint64_t kDefaultSizeLimit = 64ull << 20;
  static constexpr uint64_t kDefaultCatalogueSizeLimit = 16ull << 20;
  static constexpr size_t kPieceSize = 2048;
};

}  // namespace lantai
