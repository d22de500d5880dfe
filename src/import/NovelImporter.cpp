#include "import/NovelImporter.h"

#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <filesystem>
#include <initializer_list>
#include <stdexcept>

#include "base/Format.h"
#include "base/Log.h"
#include "base/Utf.h"
#include "content/FileCompresser.h"
#include "import/BookCover.h"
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

// Beyond any novel; a larger file is not read into memory at all.
constexpr uint64_t kMaxNovelBytes = 128ull << 20;

std::string pidSuffix() {
  return std::to_string(::getpid());
}

// Moves a finished folder into place; an older one is moved aside first and removed after.
void swapFolderIn(const std::string& tmp, const std::string& final) {
  const std::string old = final + ".old-" + pidSuffix();
  files::removeAll(old);
  if (files::exists(final)) files::rename(final, old);
  files::rename(tmp, final);
  files::removeAll(old);
}

}  // namespace

NovelFile readNovelFile(const std::string& path) {
  if (!files::isFile(path)) throw FileError("no such file: " + path);
  if (static_cast<uint64_t>(files::fileSize(path)) > kMaxNovelBytes)
    throw NotANovelError(
        format("{0} is not a novel: the file is larger than {1} MiB", path, kMaxNovelBytes >> 20));
  NovelFile f;
  try {
    DecodedNovel d = decodeNovel(files::readBytes(path));
    f.text = std::move(d.text);
    f.encoding = std::move(d.encoding);
    f.replaced = d.replaced;
  } catch (const NotANovelError& e) {
    throw NotANovelError(path + " is not a novel: " + e.what());
  }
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
  std::string list = intro.title + "\n";
  for (size_t i = 0; i < book.chapters.size(); ++i) {
    list += oneLine(book.chapters[i].title) + "\n";
    files::writeText(files::join(dir, format("book/page_{0}.txt", i + 1)),
                     chapterText(i, book.chapters[i].text()));
  }
  files::writeText(files::join(dir, "chapters.txt"), list);
  files::writeText(files::join(dir, "intro.txt"), intro.toText());
  files::writeBytes(files::join(dir, "cover.jpg"), cover);
}

std::string importIdFor(const std::string& path, const Bytes& raw,
                        const std::function<bool(const std::string&)>& taken) {
  const std::string stem = fs::path(path).stem().string();
  if (StaticData::isSafeBookId(stem) && !(taken && taken(stem))) return stem;
  return "book-" + StaticData::md5Encode(raw).substr(0, 10);
}

ImportResult importNovel(const ImportRequest& r, const std::function<bool(const std::string&)>& isPackaged) {
  if (!files::isFile(r.path)) throw FileError("no such file: " + r.path);
  // A packaged or downloaded book keeps its id: an import never replaces a book it did not make.
  const auto downloaded = [&r](const std::string& b) {
    const std::string books = files::join(r.dataDir, "books");
    return files::isFile(files::join(books, "temp/" + b + ".pw")) &&
           !files::isDirectory(files::join(books, "imported/" + b));
  };
  const auto taken = [&](const std::string& b) { return (isPackaged && isPackaged(b)) || downloaded(b); };
  const std::string id = r.id.empty() ? importIdFor(r.path, files::readBytes(r.path), taken) : r.id;
  if (!StaticData::isSafeBookId(id))
    throw std::invalid_argument(
        "book id \"" + id + "\" refused: only letters, digits, _ and - and no key of the reader's settings");
  if (isPackaged && isPackaged(id))
    throw std::invalid_argument("book id \"" + id + "\" is a packaged book's");
  if (downloaded(id)) throw std::invalid_argument("book id \"" + id + "\" is a downloaded book's");

  NovelFile novel = readNovelFile(r.path);
  // The source is split: its text is not needed again (the book is a copy of it), and a big file must not
  // be held twice while the archive is made.
  std::string().swap(novel.text);
  if (novel.book.adverts > 0)
    Log::info("{0}: {1} lines of a site's adverts taken out", r.path, novel.book.adverts);
  const BookIntro intro = bookIntroFor(novel.book, {}, fs::path(r.path).stem().string());
  const Bytes cover = drawCover(intro.title, intro.writer, r.fontName);
  // A book the reader would refuse to open is not made: its unpacked size must stay within the limit.
  const size_t chapterCount = novel.book.chapters.size();
  uint64_t unpacked = cover.size() + intro.toText().size() + 4096;
  for (const auto& c : novel.book.chapters) {
    unpacked += c.title.size() + 64;
    for (const auto& p : c.paragraphs) unpacked += p.size() + 1;
  }
  if (unpacked > FileCompresser::sizeLimit())
    throw std::runtime_error(format("{0}: the book would hold {1} MiB, more than a book may ({2} MiB)",
                                    r.path, unpacked >> 20, FileCompresser::sizeLimit() >> 20));

  const std::string books = files::join(r.dataDir, "books");
  const std::string archives = files::join(books, "temp");
  const std::string entries = files::join(books, "imported");
  files::createDirectories(archives);
  files::createDirectories(entries);

  const std::string work = files::join(entries, "." + id + ".tmp-" + pidSuffix());
  const std::string archiveTmp = files::join(archives, "." + id + ".pw.tmp-" + pidSuffix());
  files::removeAll(work);
  try {
    // The book folder <id>/ is packed as the book server packs it, then enciphered as a download is.
    const std::string folder = files::join(work, "pack/" + id);
    files::createDirectories(folder);
    writeBookFiles(folder, novel.book, intro, cover, [](size_t, const std::string& text) { return text; });
    // The files hold the book now; the archive is made from them.
    std::vector<NovelChapter>().swap(novel.book.chapters);
#ifdef __GLIBC__
    // Their many small blocks go back to the system before the archive's big ones are taken.
    malloc_trim(0);
#endif
    const std::string packed = files::join(work, "book.pw");
    // Level 6: a third of level 9's time for an archive 1 % larger; an import is waited for.
    FileCompresser::CompressAll(folder, packed, 6);
    const Bytes plain = files::readBytes(packed);
    const Bytes enciphered = StaticData::EncryptDES(plain, r.key);
    if (enciphered.size() == plain.size()) throw std::runtime_error("cannot encipher the book");

    const std::string entry = files::join(work, "entry");
    files::createDirectories(entry);
    files::writeText(files::join(entry, "intro.txt"), intro.toText());
    files::writeText(files::join(entry, "md5.txt"), StaticData::md5Encode(enciphered));
    files::writeBytes(files::join(entry, "cover.jpg"), cover);

    files::writeBytes(archiveTmp, enciphered);
    // The archive first: an entry never names an archive that is not there.
    files::rename(archiveTmp, files::join(archives, id + ".pw"));
    swapFolderIn(entry, files::join(entries, id));
    files::removeAll(work);
  } catch (...) {
    files::removeAll(work);
    files::removeAll(archiveTmp);
    throw;
  }
  return {id, intro.title, novel.encoding, chapterCount};
}

}  // namespace lantai
