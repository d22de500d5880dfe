#include "content/BookLoader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <list>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/DataServices.h"
#include "base/Format.h"
#include "base/Utf.h"
#include "content/FileCompresser.h"
#include "platform/ResourceStore.h"
#include "state/StaticData.h"

namespace lantai {
namespace {

struct CachedArchive {
  std::string key;
  Bytes stream;  // decompressed
  // The positions of the file table's rows in the stream, ordered by path (the first row of a path first),
  // made at the first lookup when the whole table checks out: scanning the table for every chapter made a
  // book of many chapters quadratic to open. Four bytes a row: a book of 100 000 chapters held 12 MiB of
  // paths and rows in a hash map.
  mutable std::optional<std::vector<uint32_t>> rows;
  mutable bool scanOnly = false;  // a table that does not check out is scanned, as it always was
};

// A few archives: the open book, the catalogue, and the entry being built on the shelf.
constexpr size_t kCacheEntries = 3;
// Streams above this size are read every time rather than held.
constexpr size_t kCacheBytes = 256u << 20;

struct Cache {
  std::list<std::shared_ptr<const CachedArchive>> entries;  // most recent first
  uint64_t decompressions = 0;
  bool enabled = true;
};

Cache& cache() {
  static Cache c;
  return c;
}

std::shared_ptr<const CachedArchive> findCached(const std::string& key) {
  auto& c = cache();
  for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
    if ((*it)->key == key) {
      auto hit = *it;
      c.entries.erase(it);
      c.entries.push_front(hit);
      return hit;
    }
  }
  return nullptr;
}

void storeCached(const std::shared_ptr<const CachedArchive>& a) {
  auto& c = cache();
  if (!c.enabled || a->key.empty() || a->stream.size() > kCacheBytes) return;
  c.entries.remove_if([&](const auto& e) { return e->key == a->key; });
  c.entries.push_front(a);
  size_t total = 0;
  size_t kept = 0;
  for (auto it = c.entries.begin(); it != c.entries.end();) {
    total += (*it)->stream.size();
    if (++kept > kCacheEntries || total > kCacheBytes)
      it = c.entries.erase(it);
    else
      ++it;
  }
}

// Identity of a file on disk: a rewrite (even through rename) changes inode, size or times.
std::optional<std::string> fileIdentity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return path + "|" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
         std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_ctim.tv_sec) + "." +
         std::to_string(st.st_ctim.tv_nsec);
}

bool looksLikeGzip(const Bytes& b) {
  return b.size() >= 3 && b[0] == 0x1f && b[1] == 0x8b && b[2] == 0x08;
}

Bytes decompressCounted(const Bytes& data) {
  ++cache().decompressions;
  return FileCompresser::decompressStream(data);
}

std::shared_ptr<const CachedArchive> internalArchive(const std::string& bookName) {
  const std::string resource = "books/" + bookName;
  const auto located = ResourceStore::locate(resource);
  std::string key;
  if (located) {
    if (auto id = fileIdentity(*located)) key = "internal|" + *id;
  }
  if (!key.empty() && cache().enabled)
    if (auto hit = findCached(key)) return hit;
  const auto bytes = ResourceStore::loadBytes(resource);
  if (!bytes)
    throw std::runtime_error("packaged book " + bookName + " not found (resource " + resource + ")");
  auto a = std::make_shared<CachedArchive>();
  a->stream = decompressCounted(*bytes);
  // Only cache what was read from the file the key describes.
  if (located) {
    const auto after = fileIdentity(*located);
    if (after && "internal|" + *after == key) a->key = key;
  }
  storeCached(a);
  return a;
}

std::shared_ptr<const CachedArchive> externalArchive(const std::string& pwPath) {
  const auto before = fileIdentity(pwPath);
  if (!before) throw FileError("cannot open " + pwPath + ": " + std::strerror(errno));
  // The key string decides what the deciphering yields.
  const std::string key = "external|" + *before + "|" + StaticData::storeString;
  if (cache().enabled)
    if (auto hit = findCached(key)) return hit;
  const Bytes raw = files::readBytes(pwPath);
  auto a = std::make_shared<CachedArchive>();
  // Bytes stored already deciphered begin as gzip does (an enciphered archive does so once in 16 million):
  // they are inflated as they are, without running the cipher over the whole file first.
  if (looksLikeGzip(raw)) {
    try {
      a->stream = decompressCounted(raw);
    } catch (const DataError&) {
      a->stream.clear();
    }
  }
  if (a->stream.empty()) {
    const Bytes plain = StaticData::DecryptDES(raw, StaticData::storeString);
    try {
      a->stream = decompressCounted(plain);
    } catch (const DataError&) {
      // A plain archive whose length is a multiple of 8 can pass the padding check by chance (about one
      // in 256) and come out garbled; the bytes as stored are then the archive.
      if (plain == raw || !looksLikeGzip(raw)) throw;
      a->stream = decompressCounted(raw);
    }
  }
  const auto after = fileIdentity(pwPath);
  if (after && *after == *before) a->key = key;
  storeCached(a);
  return a;
}

struct Row {
  std::string_view path;
  size_t offset = 0;
  size_t length = 0;
};

Row rowAt(const Bytes& stream, size_t at) {
  BinaryReader br(stream);
  br.seek(at);
  Row r;
  r.path = br.readStringView();
  r.offset = static_cast<size_t>(br.readInt64());
  r.length = static_cast<size_t>(br.readInt64());
  return r;
}

void buildRows(const CachedArchive& a) {
  if (a.rows || a.scanOnly) return;
  try {
    if (a.stream.size() > std::numeric_limits<uint32_t>::max()) throw ArchiveError("stream too long");
    BinaryReader br(a.stream);
    std::vector<uint32_t> rows;
    FileCompresser::forEachFileRow(br, [&](size_t row) { rows.push_back(static_cast<uint32_t>(row)); });
    std::stable_sort(rows.begin(), rows.end(), [&](uint32_t x, uint32_t y) {
      return rowAt(a.stream, x).path < rowAt(a.stream, y).path;
    });
    rows.shrink_to_fit();
    a.rows = std::move(rows);
  } catch (const std::exception&) {
    a.scanOnly = true;  // each lookup then meets the fault (or not) exactly where the scan does
  }
}

// The entry's bytes where they lie in the stream (the rows are built); none when it is missing.
std::optional<std::string_view> rowSpan(const CachedArchive& a, const std::string& entryPath) {
  const auto it =
      std::lower_bound(a.rows->begin(), a.rows->end(), entryPath,
                       [&](uint32_t x, const std::string& p) { return rowAt(a.stream, x).path < p; });
  if (it == a.rows->end()) return std::nullopt;
  const Row r = rowAt(a.stream, *it);
  if (r.path != entryPath) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(a.stream.data()) + r.offset, r.length);
}

std::optional<Bytes> lookup(const CachedArchive& a, const std::string& entryPath) {
  buildRows(a);
  if (a.rows) {
    const auto span = rowSpan(a, entryPath);
    if (!span) return std::nullopt;
    const auto* p = reinterpret_cast<const uint8_t*>(span->data());
    return Bytes(p, p + span->size());
  }
  BinaryReader br(a.stream);
  return FileCompresser::DecompressOneFile(br, entryPath);
}

std::string entryText(const std::optional<Bytes>& bytes, const std::string& entryPath,
                      const std::string& where) {
  if (!bytes) throw MissingEntryError("entry " + entryPath + " not found in " + where);
  // Invalid sequences become U+FFFD, as a UTF-8 decoder does.
  const std::string_view raw(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (utf::isValid(raw)) return std::string(raw);
  return utf::sanitize(raw);
}

Image entryImage(const std::optional<Bytes>& bytes) {
  if (!bytes) return {};
  // The picture's own size replaces the 2 x 2 placeholder; bytes that do not decode give no image.
  Image img = Image::create(2, 2);
  if (!img.loadImage(*bytes)) return {};
  return img;
}

[[noreturn]] void modeError(const BookEntry& item) {
  throw std::runtime_error(
      format("Book {0} Exist Mode Error : {1}", item.id, bookExistModeName(item.existMode)));
}

const BookEntry& deref(const std::shared_ptr<BookEntry>& item) {
  if (!item) throw std::runtime_error("no book entry given");
  return *item;
}

}  // namespace

std::optional<Bytes> BookLoader::internalEntry(const std::string& bookName, const std::string& entryPath) {
  return lookup(*internalArchive(bookName), entryPath);
}

std::optional<Bytes> BookLoader::externalEntry(const std::string& pwPath, const std::string& entryPath) {
  return lookup(*externalArchive(pwPath), entryPath);
}

std::string BookLoader::LoadBookText(const BookEntry& item, const std::string& filePath) {
  switch (item.existMode) {
    case BookExistMode::Internal:
      return LoadInternalText(item.id, filePath);
    case BookExistMode::Downloaded:
      return LoadExternalText(item.id, filePath, item.pwPath);
    default:
      modeError(item);
  }
}

std::string BookLoader::LoadBookText(const std::shared_ptr<BookEntry>& item, const std::string& filePath) {
  return LoadBookText(deref(item), filePath);
}

Image BookLoader::LoadBookTexture(const BookEntry& item, const std::string& filePath) {
  switch (item.existMode) {
    case BookExistMode::Internal:
      return LoadInternalTexture(item.id, filePath);
    case BookExistMode::Downloaded:
      return LoadExternalTexture(item.id, filePath, item.pwPath);
    default:
      modeError(item);
  }
}

Image BookLoader::LoadBookTexture(const std::shared_ptr<BookEntry>& item, const std::string& filePath) {
  return LoadBookTexture(deref(item), filePath);
}

std::string BookLoader::LoadInternalText(const std::string& bookName, const std::string& filePath) {
  const std::string entry = bookName + "/" + filePath;
  return entryText(internalEntry(bookName, entry), entry, "packaged book " + bookName);
}

Image BookLoader::LoadInternalTexture(const std::string& bookName, const std::string& filePath) {
  return entryImage(internalEntry(bookName, bookName + "/" + filePath));
}

std::string BookLoader::LoadExternalText(const std::string& bookName, const std::string& filePath,
                                         const std::string& pwPath) {
  const std::string entry = bookName + "/" + filePath;
  return entryText(externalEntry(pwPath, entry), entry, pwPath);
}

Image BookLoader::LoadExternalTexture(const std::string& bookName, const std::string& filePath,
                                      const std::string& pwPath) {
  return entryImage(externalEntry(pwPath, bookName + "/" + filePath));
}

std::string BookLoader::LoadText(const std::string& cat, const std::string& bookName,
                                 const std::string& filePath, const std::string& pwPath) {
  const std::string entry = cat + "/" + bookName + "/" + filePath;
  return entryText(externalEntry(pwPath, entry), entry, pwPath);
}

Image BookLoader::LoadTexture(const std::string& cat, const std::string& bookName,
                              const std::string& filePath, const std::string& pwPath) {
  return entryImage(externalEntry(pwPath, cat + "/" + bookName + "/" + filePath));
}

std::string BookLoader::decipherChapterText(std::string text) {
  const std::string& mark = StaticData::encryptMark;
  if (mark.empty() || !utf::startsWith(text, mark)) return text;
  std::string rest;
  rest.reserve(text.size());
  size_t pos = 0;
  for (size_t hit = text.find(mark); hit != std::string::npos; hit = text.find(mark, pos)) {
    rest.append(text, pos, hit - pos);
    pos = hit + mark.size();
  }
  rest.append(text, pos, std::string::npos);
  return StaticData::DecryptDES(rest, "");
}

std::string BookLoader::LoadChapterText(const BookEntry& item, int k) {
  return decipherChapterText(LoadBookText(item, format("book/page_{0}.txt", k + 1)));
}

BookLoader::TextSpan BookLoader::LoadBookTextSpan(const BookEntry& item, const std::string& filePath) {
  std::shared_ptr<const CachedArchive> a;
  std::string where;
  switch (item.existMode) {
    case BookExistMode::Internal:
      a = internalArchive(item.id);
      where = "packaged book " + item.id;
      break;
    case BookExistMode::Downloaded:
      a = externalArchive(item.pwPath);
      where = item.pwPath;
      break;
    default:
      modeError(item);
  }
  // Only an archive the cache holds is shared: one read afresh for every chapter would be held once a
  // chapter.
  if (cache().enabled && !a->key.empty() && a->stream.size() <= kCacheBytes) {
    buildRows(*a);
    if (a->rows) {
      const std::string entry = item.id + "/" + filePath;
      const auto span = rowSpan(*a, entry);
      if (!span) throw MissingEntryError("entry " + entry + " not found in " + where);
      if (utf::isValid(*span)) return {*span, a, {}};
    }
  }
  TextSpan owned;
  owned.owned = LoadBookText(item, filePath);
  return owned;
}

BookLoader::TextSpan BookLoader::LoadChapterSpan(const BookEntry& item, int k) {
  TextSpan t = LoadBookTextSpan(item, format("book/page_{0}.txt", k + 1));
  const std::string& mark = StaticData::encryptMark;
  if (t.archive && !mark.empty() && utf::startsWith(t.text, mark)) {
    t.owned = decipherChapterText(std::string(t.text));
    t.text = {};
    t.archive.reset();
  } else if (!t.archive) {
    t.owned = decipherChapterText(std::move(t.owned));
  }
  return t;
}

std::string BookLoader::LoadChapterText(const std::shared_ptr<BookEntry>& item, int k) {
  return LoadChapterText(deref(item), k);
}

void BookLoader::clearCache() {
  cache().entries.clear();
}

uint64_t BookLoader::decompressCount() {
  return cache().decompressions;
}

void BookLoader::setCacheEnabled(bool enabled) {
  cache().enabled = enabled;
  if (!enabled) clearCache();
}

}  // namespace lantai
