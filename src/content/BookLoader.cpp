#include "content/BookLoader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <optional>
#include <stdexcept>
#include <unordered_map>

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
  // Entry path to its row (the first of that path), made at the first lookup when the whole table checks
  // out: scanning the table for every chapter made a book of many chapters quadratic to open.
  mutable std::optional<std::unordered_map<std::string, ArchiveEntry>> rows;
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
  const Bytes plain = StaticData::DecryptDES(raw, StaticData::storeString);
  auto a = std::make_shared<CachedArchive>();
  try {
    a->stream = decompressCounted(plain);
  } catch (const DataError&) {
    // A plain archive whose length is a multiple of 8 can pass the padding check by chance (about one in
    // 256) and come out garbled; the bytes as stored are then the archive.
    if (plain == raw || !looksLikeGzip(raw)) throw;
    a->stream = decompressCounted(raw);
  }
  const auto after = fileIdentity(pwPath);
  if (after && *after == *before) a->key = key;
  storeCached(a);
  return a;
}

std::optional<Bytes> lookup(const CachedArchive& a, const std::string& entryPath) {
  if (!a.rows && !a.scanOnly) {
    try {
      BinaryReader br(a.stream);
      ArchiveIndex index = FileCompresser::readIndex(br);
      std::unordered_map<std::string, ArchiveEntry> rows;
      rows.reserve(index.files.size());
      for (ArchiveEntry& e : index.files) rows.try_emplace(e.path, std::move(e));
      a.rows = std::move(rows);
    } catch (const std::exception&) {
      a.scanOnly = true;  // each lookup then meets the fault (or not) exactly where the scan does
    }
  }
  if (a.rows) {
    const auto it = a.rows->find(entryPath);
    if (it == a.rows->end()) return std::nullopt;
    const uint8_t* p = a.stream.data() + it->second.offset;
    return Bytes(p, p + it->second.length);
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
