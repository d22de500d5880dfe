// pwpack book: a book folder from a plain-text novel.
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "base/Format.h"
#include "base/Utf.h"
#include "content/BookIntro.h"
#include "import/BookCover.h"
#include "import/NovelImporter.h"
#include "platform/Image.h"
#include "pwpack/Pwpack.h"
#include "state/StaticData.h"

namespace fs = std::filesystem;

namespace lantai::pwpack {

namespace {

// Marks the error as a bad value rather than a malformed command line, so run() prints just the
// message and returns 1, without the usage text.
UsageError valueError(const std::string& why) {
  return UsageError(why, UsageError::Kind::Value);
}

}  // namespace

// Splits at commas and expands ranges: "2,4-6" gives 2, 4, 5 and 6, and repeats fold together in
// the set. An empty item, as in "1,,2" or "3-", is refused by number().
std::set<int> parseChapterList(const std::string& listText) {
  std::set<int> out;
  size_t start = 0;
  auto number = [&](const std::string& s) {
    // At most six digits, so std::stoi cannot overflow and a range stays under a million entries.
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 6)
      throw valueError("bad chapter list: " + listText);
    return std::stoi(s);
  };
  // The <= lets the loop see an empty last item, so an empty list or a trailing comma as in "1,"
  // is refused.
  while (start <= listText.size()) {
    size_t comma = listText.find(',', start);
    if (comma == std::string::npos) comma = listText.size();
    const std::string item = listText.substr(start, comma - start);
    const size_t dash = item.find('-');
    if (dash == std::string::npos) {
      out.insert(number(item));
    } else {
      const int a = number(item.substr(0, dash));
      const int b = number(item.substr(dash + 1));
      if (b < a) throw valueError("bad chapter list: " + listText);
      for (int i = a; i <= b; ++i) out.insert(i);
    }
    start = comma + 1;
  }
  // Checked on the finished set, so a range such as 0-3 is caught as well as a lone 0.
  if (out.count(0)) throw valueError("chapters are numbered from 1: " + listText);
  return out;
}

void checkBookId(const std::string& id) {
  // The id names the book's folder and its record in the reading state, so it is a safe id there too.
  if (!StaticData::isSafeBookId(id) || id.front() == '-')
    throw valueError("book id \"" + id +
                     "\" refused: only letters, digits, _ and - and no key of the reader's settings");
}

// The bytes are read as unsigned char, since with a signed char no value would ever reach 0x80.
// Exactly 12 characters pass.
void checkKey(const std::string& key) {
  for (unsigned char c : key)
    if (c >= 0x80) throw valueError("the key must be ASCII");
  if (key.size() < 12) throw valueError("the key must have at least 12 characters");
}

BookResult makeBook(const BookOptions& o) {
  checkBookId(o.id);
  const bool anyEnciphered = o.encipherAll || !o.encipherChapters.empty();
  if (anyEnciphered) {
    if (o.key.empty()) throw valueError("--encipher-chapters needs --key KEY");
    checkKey(o.key);
  }

  BookResult result;
  const NovelFile novel = readNovelFile(o.novelPath);
  const NovelBook& book = novel.book;
  result.encoding = novel.encoding;
  // Chapter numbers start at 1, so a number equal to the chapter count is still valid.
  for (int n : o.encipherChapters)
    if (static_cast<size_t>(n) > book.chapters.size())
      throw valueError(
          format("chapter {0} to encipher is past the last chapter ({1})", n, book.chapters.size()));

  BookIntro given;
  given.title = o.title;
  given.writer = o.author;
  given.catalog = o.category;
  given.description = o.description;
  // A novel at in/Foo.txt offers "Foo" as its name; a blank stem gives way to the book id.
  const std::string stem = fs::path(o.novelPath).stem().string();
  const BookIntro intro = bookIntroFor(book, given, utf::trim(stem).empty() ? o.id : stem);

  Bytes cover;
  if (!o.coverPath.empty()) {
    cover = readCoverFile(o.coverPath);
    if (Image::decode(cover).empty()) throw valueError(o.coverPath + " is not a PNG or JPEG image");
  } else {
    cover = drawCover(intro.title, intro.writer, o.fontName);
  }

  files::createDirectories(o.outDir);
  const std::string finalDir = files::join(o.outDir, o.id);
  // Built beside the final folder so that it can be renamed into place; the process id keeps
  // concurrent runs apart.
  const std::string tmpDir = files::join(o.outDir, "." + o.id + ".tmp-" + std::to_string(::getpid()));
  files::removeAll(tmpDir);
  try {
    writeBookFiles(tmpDir, book, intro, cover, [&](size_t i, const std::string& text) {
      // The index passed in counts from 0, the chapter list from 1, hence i + 1.
      const bool enc = o.encipherAll || o.encipherChapters.count(static_cast<int>(i + 1));
      if (enc) ++result.enciphered;
      // The mark in front tells enciphered text from plain text.
      return enc ? StaticData::encryptMark + StaticData::EncryptDES(text, o.key) : text;
    });

    // Swap the finished folder in; an older one is moved aside first and removed after.
    const std::string oldDir = files::join(o.outDir, "." + o.id + ".old-" + std::to_string(::getpid()));
    files::removeAll(oldDir);
    if (files::exists(finalDir)) files::rename(finalDir, oldDir);
    files::rename(tmpDir, finalDir);
    files::removeAll(oldDir);
  } catch (...) {
    files::removeAll(tmpDir);
    throw;
  }
  result.folder = finalDir;
  result.chapters = book.chapters.size();
  result.adverts = book.adverts;
  return result;
}

}  // namespace lantai::pwpack
