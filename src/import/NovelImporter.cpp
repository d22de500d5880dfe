#include "import/NovelImporter.h"

#ifndef LANTAI_WEB
#include <future>
#endif

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>

#include "base/DataServices.h"
#include "base/Format.h"
#include "base/Log.h"
#include "base/Utf.h"
#include "content/FileCompresser.h"
#include "import/BookCover.h"
#include "import/ImportCommit.h"
#include "import/NovelDecoder.h"
#include "import/NovelSplitter.h"
#include "state/StaticData.h"

namespace fs = std::filesystem;

namespace lantai {
namespace {

// Title and author lines go into files one per line; a line break inside would split them.
std::string oneLine(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return utf::trim(s);
}

// The first max code points of a field.
std::string capped(std::string s, size_t max) {
  size_t pos = 0;
  for (size_t n = 0; n < max && pos < s.size(); ++n) utf::next(s, pos);
  s.resize(pos);
  return s;
}

std::string firstOf(std::initializer_list<std::string> choices) {
  for (const std::string& c : choices)
    if (std::string t = oneLine(capped(c, kIntroNameLength * 4)); !t.empty())
      return capped(t, kIntroNameLength);
  return std::string();
}

// A file's bytes for the importer, read only when the file system says they are within the limit.
Bytes readNovelBytes(const std::string& path) {
  try {
    return files::readFileAtMost(path, kMaxNovelBytes);
  } catch (const FileTooLargeError&) {
    throw NotANovelError(format("{0} is not a novel: the file is larger than {1} MiB", files::shown(path),
                                kMaxNovelBytes >> 20));
  }
}

DecodedNovel decodeNovelBytes(const std::string& path, const Bytes& raw) {
  try {
    return decodeNovel(raw);
  } catch (const NotANovelError& e) {
    throw NotANovelError(files::shown(path) + " is not a novel: " + e.what());
  }
}

std::string pageFileName(size_t i) {
  return format("book/page_{0}.txt", i + 1);
}

// chapters.txt: the title, then one chapter title a line.
std::string chapterList(const NovelBook& book, const BookIntro& intro) {
  std::string list = intro.title + "\n";
  for (const auto& c : book.chapters) list += oneLine(c.title) + "\n";
  return list;
}

}  // namespace

NovelFile readNovelFile(const std::string& path) {
  NovelFile f;
  DecodedNovel d = decodeNovelBytes(path, readNovelBytes(path));
  f.text = std::move(d.text);
  f.encoding = std::move(d.encoding);
  f.replaced = d.replaced;
  f.book = splitNovel(f.text);
  return f;
}

BookIntro bookIntroFor(const NovelBook& book, const BookIntro& given, const std::string& fallbackTitle) {
  BookIntro intro;
  intro.title = firstOf({given.title, book.title, fallbackTitle});
  intro.writer = firstOf({given.writer, book.author, "佚名"});
  intro.catalog = firstOf({given.catalog, "古典小說"});
  intro.description =
      capped(!utf::trim(given.description).empty()  ? given.description
             : !utf::trim(book.description).empty() ? book.description
                                                    : intro.title + "，" + intro.writer + "著。",
             kIntroDescriptionLength);
  return intro;
}

void writeBookFiles(const std::string& dir, const NovelBook& book, const BookIntro& intro, const Bytes& cover,
                    const std::function<std::string(size_t, const std::string&)>& chapterText) {
  files::createDirectories(files::join(dir, "book"));
  for (size_t i = 0; i < book.chapters.size(); ++i)
    files::writeText(files::join(dir, pageFileName(i)), chapterText(i, book.chapters[i].text()));
  files::writeText(files::join(dir, "chapters.txt"), chapterList(book, intro));
  files::writeText(files::join(dir, "intro.txt"), intro.toText());
  files::writeBytes(files::join(dir, "cover.jpg"), cover);
}

std::string importIdFor(const std::string& path, const Bytes& raw,
                        const std::function<bool(const std::string&)>& taken) {
  const std::string stem = fs::path(path).stem().string();
  if (StaticData::isSafeBookId(stem) && stem.size() <= kMaxStemIdLength && !(taken && taken(stem)))
    return stem;
  return "book-" + StaticData::md5Encode(raw).substr(0, 10);
}

struct NovelImport::Work {
  enum class Stage { Read, Decode, Split, Intro, Pack, Compress, Encipher, Commit, Done };

  ImportRequest r;
  std::function<bool(const std::string&)> isPackaged;
  Stage stage = Stage::Read;
  std::string id;
  Bytes raw;
  DecodedNovel decoded;
  NovelBook book;
  BookIntro intro;
  Bytes cover;
  // The pages' file names, their order in the archive (byte order of the names, as a packed folder has
  // them) and their texts, taken a chapter a piece.
  std::vector<std::string> pageNames;
  std::vector<size_t> pageOrder;
  std::vector<std::string> pages;
  size_t packed = 0;
  Bytes stream;
  size_t compressed = 0;
  std::unique_ptr<gzip::Deflater> deflater;
  Bytes enciphered;
  ImportResult result;

  static constexpr size_t kCompressPiece = 256 << 10;

  bool downloaded(const std::string& b) const {
    const std::string books = files::join(r.dataDir, "books");
    return files::isFile(files::join(books, "temp/" + b + ".pw")) &&
           !files::isDirectory(files::join(books, "imported/" + b));
  }
  bool taken(const std::string& b) const { return (isPackaged && isPackaged(b)) || downloaded(b); }

  void read() {
    raw = readNovelBytes(r.path);
    // A packaged or downloaded book keeps its id: an import never replaces a book it did not make.
    id = r.id.empty() ? importIdFor(r.path, raw, [this](const std::string& b) { return taken(b); }) : r.id;
    if (!StaticData::isSafeBookId(id))
      throw std::invalid_argument(
          "book id \"" + id +
          "\" refused: only letters, digits, _ and - and no key of the reader's settings");
    if (isPackaged && isPackaged(id))
      throw std::invalid_argument("book id \"" + id + "\" is a packaged book's");
    if (downloaded(id)) throw std::invalid_argument("book id \"" + id + "\" is a downloaded book's");
  }

  void decode() {
    decoded = decodeNovelBytes(r.path, raw);
    Bytes().swap(raw);
  }

  // The split is one piece of work that grows with the book (half a second for 100 000 chapters): where
  // there are threads it runs on one while the frames go on; a step finds it done or returns at once.
#ifndef LANTAI_WEB
  std::future<NovelBook> splitting;
#endif

  // True once the book is split.
  bool split() {
#ifdef LANTAI_WEB
    book = splitNovel(decoded.text);
#else
    if (!splitting.valid()) {
      splitting = std::async(std::launch::async, [this] { return splitNovel(decoded.text); });
      return false;
    }
    if (splitting.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    book = splitting.get();
#endif
    std::string().swap(decoded.text);
    if (book.adverts > 0)
      Log::info("{0}: {1} lines of a site's adverts taken out", files::shown(r.path), book.adverts);
    return true;
  }
  bool waiting() const {
#ifdef LANTAI_WEB
    return false;
#else
    return stage == Stage::Split && splitting.valid();
#endif
  }

  void makeIntro() {
    intro = bookIntroFor(book, {}, fs::path(r.path).stem().string());
    cover = drawCover(intro.title, intro.writer, r.fontName);
    // A book the reader would refuse to open is not made: its unpacked size must stay within the limit.
    uint64_t unpacked = cover.size() + intro.toText().size() + 4096;
    for (const auto& c : book.chapters) {
      unpacked += c.title.size() + 64;
      for (const auto& p : c.paragraphs) unpacked += p.size() + 1;
    }
    if (unpacked > FileCompresser::sizeLimit())
      throw std::runtime_error(format("{0}: the book would hold {1} MiB, more than a book may ({2} MiB)",
                                      files::shown(r.path), unpacked >> 20,
                                      FileCompresser::sizeLimit() >> 20));
    pageNames.reserve(book.chapters.size());
    for (size_t i = 0; i < book.chapters.size(); ++i) pageNames.push_back(pageFileName(i));
    pageOrder.resize(book.chapters.size());
    for (size_t i = 0; i < pageOrder.size(); ++i) pageOrder[i] = i;
    std::sort(pageOrder.begin(), pageOrder.end(),
              [this](size_t a, size_t b) { return pageNames[a] < pageNames[b]; });
    pages.resize(book.chapters.size());
  }

  void packOne() {
    pages[packed] = book.chapters[packed].text();
    // The page holds the chapter now: a big book is not held twice.
    std::vector<std::string>().swap(book.chapters[packed].paragraphs);
    ++packed;
  }

  void buildStream() {
#ifdef __GLIBC__
    // The chapters' many small blocks go back to the system before the stream's big one is taken.
    malloc_trim(0);
#endif
    // The folder <id>/ as the book server packs it: its files, then book/ with the pages.
    const std::string chapters = chapterList(book, intro);
    const std::string introText = intro.toText();
    const std::string_view coverBytes(reinterpret_cast<const char*>(cover.data()), cover.size());
    std::vector<PackedFile> entries;
    entries.reserve(pages.size() + 3);
    entries.push_back({id + "/chapters.txt", chapters});
    entries.push_back({id + "/cover.jpg", coverBytes});
    entries.push_back({id + "/intro.txt", introText});
    for (size_t i : pageOrder) entries.push_back({id + "/" + pageNames[i], pages[i]});
    stream = FileCompresser::packStream({}, entries);
    std::vector<std::string>().swap(pages);
#ifdef __GLIBC__
    // And the pages' blocks, before the archive grows beside the stream.
    malloc_trim(0);
#endif
    // Level 6: a third of level 9's time for an archive 1 % larger; an import is waited for.
    deflater = std::make_unique<gzip::Deflater>(6);
  }

  void compressOne() {
    const size_t n = std::min(kCompressPiece, stream.size() - compressed);
    deflater->feed(stream.data() + compressed, n, compressed + n == stream.size());
    compressed += n;
  }

  void encipher() {
    const Bytes plain = deflater->finish();
    deflater.reset();
    Bytes().swap(stream);
    enciphered = StaticData::EncryptDES(plain, r.key);
    if (enciphered.size() == plain.size()) throw std::runtime_error("cannot encipher the book");
  }

  void commit(const std::function<void(const ImportResult&)>& afterPlaced) {
    result = {id, intro.title, decoded.encoding, book.chapters.size()};
    const ImportEntry entry{intro.toText(), StaticData::md5Encode(enciphered), cover};
    commitImport(files::join(r.dataDir, "books"), id, enciphered, entry, [&] {
      if (afterPlaced) afterPlaced(result);
    });
  }

  // One piece of work; the stage moves on when its pieces are done.
  void piece(const std::function<void(const ImportResult&)>& afterPlaced) {
    switch (stage) {
      case Stage::Read:
        read();
        stage = Stage::Decode;
        break;
      case Stage::Decode:
        decode();
        stage = Stage::Split;
        break;
      case Stage::Split:
        if (split()) stage = Stage::Intro;
        break;
      case Stage::Intro:
        makeIntro();
        stage = Stage::Pack;
        break;
      case Stage::Pack:
        if (packed < book.chapters.size()) {
          packOne();
        } else {
          buildStream();
          stage = Stage::Compress;
        }
        break;
      case Stage::Compress:
        compressOne();
        if (compressed == stream.size()) stage = Stage::Encipher;
        break;
      case Stage::Encipher:
        encipher();
        stage = Stage::Commit;
        break;
      case Stage::Commit:
        commit(afterPlaced);
        stage = Stage::Done;
        break;
      case Stage::Done:
        break;
    }
  }

  // The stages' shares of a large book's import time.
  float progress() const {
    const auto part = [](size_t done, size_t all) {
      return all == 0 ? 1.0f : static_cast<float>(done) / static_cast<float>(all);
    };
    switch (stage) {
      case Stage::Read:
        return 0;
      case Stage::Decode:
        return 0.05f;
      case Stage::Split:
        return 0.15f;
      case Stage::Intro:
        return 0.4f;
      case Stage::Pack:
        return 0.45f + 0.15f * part(packed, book.chapters.size());
      case Stage::Compress:
        return 0.6f + 0.3f * part(compressed, stream.size());
      case Stage::Encipher:
        return 0.9f;
      case Stage::Commit:
        return 0.97f;
      case Stage::Done:
        return 1;
    }
    return 0;
  }
};

NovelImport::NovelImport(ImportRequest request, std::function<bool(const std::string&)> isPackaged)
    : mWork(std::make_unique<Work>()) {
  mWork->r = std::move(request);
  mWork->isPackaged = std::move(isPackaged);
}

NovelImport::~NovelImport() = default;

bool NovelImport::step(std::chrono::microseconds budget) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + budget;
  Work& w = *mWork;
  if (w.stage == Work::Stage::Done) return true;
  try {
    // A chapter packs in microseconds: the clock is read every few of them.
    for (int n = 1; w.stage != Work::Stage::Done; ++n) {
      const bool packing = w.stage == Work::Stage::Pack;
      w.piece(afterPlaced);
      // The split goes on beside the frames: the step waits for it within its budget.
#ifndef LANTAI_WEB
      if (w.waiting() && w.splitting.wait_until(deadline) != std::future_status::ready) break;
#endif
      if ((!packing || n % 32 == 0) && Clock::now() >= deadline) break;
    }
  } catch (...) {
    // A failed import holds on to nothing it read.
    ImportRequest r = std::move(w.r);
    mWork = std::make_unique<Work>();
    mWork->r = std::move(r);
    mWork->stage = Work::Stage::Done;
    throw;
  }
  return w.stage == Work::Stage::Done;
}

bool NovelImport::done() const {
  return mWork->stage == Work::Stage::Done;
}

float NovelImport::progress() const {
  return mWork->progress();
}

const ImportResult& NovelImport::result() const {
  return mWork->result;
}

const ImportRequest& NovelImport::request() const {
  return mWork->r;
}

ImportResult importNovel(const ImportRequest& r, const std::function<bool(const std::string&)>& isPackaged,
                         const std::function<void(const ImportResult&)>& afterPlaced) {
  NovelImport job(r, isPackaged);
  job.afterPlaced = afterPlaced;
  while (!job.step(std::chrono::hours(1))) {
  }
  return job.result();
}

}  // namespace lantai
