#pragma once
// Books made by a test: a book folder (intro, cover, chapter list and chapters), packed into a .pw archive
// and enciphered as a downloaded book is, and catalogues listing books with their digests.
#include <string>
#include <vector>

#include "base/Files.h"
#include "content/BookIntro.h"
#include "content/FileCompresser.h"
#include "platform/Image.h"
#include "state/StaticData.h"

namespace lantai::test {

struct BookSpec {
  std::string id;
  std::string title = "書名";
  std::string writer = "作者";
  std::string catalog = "小說";
  std::string description = "簡介";
  int chapters = 3;
  bool cover = true;
  std::string introText;  // when set, written as intro.txt instead of the four fields
};

inline std::string introOf(const BookSpec& b) {
  if (!b.introText.empty()) return b.introText;
  return b.title + ";" + b.writer + ";" + b.catalog + ";" + b.description;
}

// A small opaque picture, so a drawn cover can be told from the grey placeholder.
inline Bytes coverBytes(Color c = Color::rgba8(200, 40, 40)) {
  Image img = Image::create(16, 24);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, c);
  return img.encodePng();
}

// work/<id>/... ; returns the folder.
inline std::string writeBookFolder(const std::string& work, const BookSpec& b) {
  const std::string dir = work + "/" + b.id;
  files::createDirectories(dir + "/book");
  files::writeText(dir + "/intro.txt", introOf(b));
  if (b.cover) files::writeBytes(dir + "/cover.jpg", coverBytes());
  std::string list = b.title + "\n";
  for (int i = 1; i <= b.chapters; ++i) {
    list += "第" + std::to_string(i) + "章\n";
    files::writeText(dir + "/book/page_" + std::to_string(i) + ".txt",
                     "\u3000\u3000" + b.title + " 第" + std::to_string(i) + "章的正文。\n");
  }
  files::writeText(dir + "/chapters.txt", list);
  return dir;
}

// The archive of the book as the book server sends it: packed, then enciphered with the key.
inline Bytes bookArchive(const std::string& work, const BookSpec& b, const std::string& key) {
  const std::string dir = writeBookFolder(work, b);
  const std::string plain = work + "/" + b.id + ".plain.pw";
  FileCompresser::CompressAll(dir, plain);
  Bytes data = StaticData::EncryptDES(files::readBytes(plain), key);
  files::removeFile(plain);
  return data;
}

// A catalogue archive: external/<id>/intro.txt and md5.txt for each book with the digest given.
struct CatalogueEntry {
  BookSpec book;
  std::string md5;
};

inline Bytes catalogueArchive(const std::string& work, const std::vector<CatalogueEntry>& entries) {
  const std::string root = work + "/catalogue/external";
  files::removeAll(work + "/catalogue");
  files::createDirectories(root);
  for (const auto& e : entries) {
    files::createDirectories(root + "/" + e.book.id);
    files::writeText(root + "/" + e.book.id + "/intro.txt", introOf(e.book));
    files::writeText(root + "/" + e.book.id + "/md5.txt", e.md5);
  }
  const std::string out = work + "/catalogue.pw";
  FileCompresser::CompressAll(root, out);
  return files::readBytes(out);
}

}  // namespace lantai::test
