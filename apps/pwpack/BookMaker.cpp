// pwpack book: a book folder from a plain-text novel.
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <stdexcept>

#include "content/BookIntro.h"
#include "platform/Format.h"
#include "platform/Image.h"
#include "platform/Utf.h"
#include "pwpack/Cover.h"
#include "pwpack/NovelText.h"
#include "pwpack/Pwpack.h"
#include "state/StaticData.h"

namespace fs = std::filesystem;

namespace lantai::pwpack {
namespace {

std::string chapterFileText(const NovelChapter& ch, bool encipher, const std::string& key) {
  std::string text = ch.text();
  if (!encipher) return text;
  return StaticData::encryptMark + StaticData::EncryptDES(text, key);
}

// Title and author lines go into files one per line; a line break inside would split them.
std::string oneLine(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return utf::trim(s);
}

}  // namespace

std::set<int> parseChapterList(const std::string& listText) {
  std::set<int> out;
  size_t start = 0;
  auto number = [&](const std::string& s) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 6)
      throw std::invalid_argument("bad chapter list: " + listText);
    return std::stoi(s);
  };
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
      if (b < a) throw std::invalid_argument("bad chapter list: " + listText);
      for (int i = a; i <= b; ++i) out.insert(i);
    }
    start = comma + 1;
  }
  if (out.count(0)) throw std::invalid_argument("chapters are numbered from 1: " + listText);
  return out;
}

void checkBookId(const std::string& id) {
  if (id.empty() || id == "." || id == ".." || id.find_first_of("/\\") != std::string::npos ||
      id.find('\0') != std::string::npos || id.front() == '-' || !utf::isValid(id))
    throw std::invalid_argument("bad book id \"" + id + "\": it must be one plain folder name");
}

void checkKey(const std::string& key) {
  for (unsigned char c : key)
    if (c >= 0x80) throw std::invalid_argument("the key must be ASCII");
  if (key.size() < 12) throw std::invalid_argument("the key must have at least 12 characters");
}

BookResult makeBook(const BookOptions& o) {
  checkBookId(o.id);
  const bool anyEnciphered = o.encipherAll || !o.encipherChapters.empty();
  if (anyEnciphered) {
    if (o.key.empty()) throw std::invalid_argument("--encipher-chapters needs --key KEY");
    checkKey(o.key);
  }
  if (!files::isFile(o.novelPath)) throw FileError("no such file: " + o.novelPath);

  BookResult result;
  const std::string text = decodeNovel(files::readBytes(o.novelPath), &result.encoding);
  NovelBook book = splitNovel(text);
  for (int n : o.encipherChapters)
    if (static_cast<size_t>(n) > book.chapters.size())
      throw std::invalid_argument(format("chapter {0} to encipher is past the last chapter ({1})", n,
                                         book.chapters.size()));

  // Each field takes the first choice that is not blank once trimmed: a blank title would leave the
  // first line of chapters.txt empty, and readers drop empty lines, so chapter 1 would become the title;
  // a blank field of intro.txt would shift the fields after it.
  const auto firstOf = [](std::initializer_list<std::string> choices) {
    for (const std::string& c : choices)
      if (std::string t = oneLine(c); !t.empty()) return t;
    return std::string();
  };
  BookIntro intro;
  intro.title = firstOf({o.title, book.title, fs::path(o.novelPath).stem().string(), o.id});
  intro.writer = firstOf({o.author, book.author, "佚名"});
  intro.catalog = firstOf({o.category, "古典小說"});
  intro.description = !utf::trim(o.description).empty()      ? o.description
                      : !utf::trim(book.description).empty() ? book.description
                                                             : intro.title + "，" + intro.writer + "著。";

  Bytes cover;
  if (!o.coverPath.empty()) {
    cover = files::readBytes(o.coverPath);
    if (Image::decode(cover).empty()) throw std::invalid_argument(o.coverPath + " is not a PNG or JPEG image");
  } else {
    cover = drawCover(intro.title, intro.writer, o.fontName);
  }

  files::createDirectories(o.outDir);
  const std::string finalDir = files::join(o.outDir, o.id);
  const std::string tmpDir = files::join(o.outDir, "." + o.id + ".tmp-" + std::to_string(::getpid()));
  files::removeAll(tmpDir);
  try {
    files::createDirectories(files::join(tmpDir, "book"));
    std::string list = intro.title + "\n";
    for (size_t i = 0; i < book.chapters.size(); ++i) {
      const NovelChapter& ch = book.chapters[i];
      list += oneLine(ch.title) + "\n";
      const bool enc = o.encipherAll || o.encipherChapters.count(static_cast<int>(i + 1));
      if (enc) ++result.enciphered;
      files::writeText(files::join(tmpDir, format("book/page_{0}.txt", i + 1)), chapterFileText(ch, enc, o.key));
    }
    files::writeText(files::join(tmpDir, "chapters.txt"), list);
    files::writeText(files::join(tmpDir, "intro.txt"), intro.toText());
    files::writeBytes(files::join(tmpDir, "cover.jpg"), cover);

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
  return result;
}

}  // namespace lantai::pwpack
