// A book the reader imported keeps its id: the server's catalogue entry of that id is skipped, so neither
// the downloadable list nor a download can replace it.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "base/Log.h"
#include "content/FileCompresser.h"
#include "import/NovelImporter.h"
#include "library/BookFixtures.h"
#include "library/BookList.h"
#include "platform/Runtime.h"
#include "state/StateFixture.h"
#include "ui/Rector.h"

namespace lantai::test {
namespace {

TEST(ImportedBooksTest, ACatalogueEntryWithAnImportedIdIsSkipped) {
  const std::string dir = files::tempDirectory("lantai-imported");
  StaticData::reset();
  Runtime::reset();
  Runtime::setScreenSize(800, 1280);
  Rector::xscale = Rector::yscale = 1;
  StaticData::booksPath = dir + "/books";
  StaticData::booksTpPath = dir + "/books/temp";
  StaticData::booksExPath = dir + "/books/external";
  StaticData::storeString = "LantaiTestKey2026";
  files::createDirectories(StaticData::booksTpPath);
  // The imported book: its archive where downloads go and its entry under books/imported.
  const BookSpec mine{.id = "mine", .title = "我的書"};
  const std::string archive = StaticData::booksTpPath + "/mine.pw";
  files::writeBytes(archive, bookArchive(dir + "/work", mine, StaticData::storeString));
  files::createDirectories(StaticData::booksPath + "/imported/mine");
  const Bytes before = files::readBytes(archive);

  const std::string list = StaticData::booksTpPath + "/ex_books_intros.pw";
  files::writeBytes(list, catalogueArchive(dir + "/work", {{{.id = "mine", .title = "伺服器的書"}, "0123"},
                                                           {{.id = "other", .title = "別的書"}, "4567"}}));
  FileCompresser::DecompressAll(list, StaticData::booksPath);
  StaticData::booksExListFile = list;

  BookList shelf;
  Log::Capture log;
  shelf.buildExBookItems();
  ASSERT_EQ(shelf.allBookItems().size(), 1u);
  EXPECT_EQ(shelf.allBookItems()[0]->id, "other");
  EXPECT_TRUE(log.contains("catalogue book mine skipped: an imported book has this id"));
  EXPECT_EQ(files::readBytes(archive), before);

  StaticData::reset();
  Runtime::reset();
  files::removeAll(dir);
}

// An import never takes over a book it did not make: a file named like a downloaded or packaged book gets
// the digest id, and such an id given outright is refused; a book imported before is replaced.
TEST(ImportedBooksTest, AnImportNeverReplacesADownloadedOrPackagedBook) {
  const std::string dir = files::tempDirectory("lantai-import-ids");
  StaticData::reset();
  StaticData::storeString = "LantaiTestKey2026";
  files::createDirectories(dir + "/books/temp");
  const std::string downloaded = dir + "/books/temp/mingju.pw";
  files::writeBytes(downloaded, bookArchive(dir + "/work", {.id = "mingju", .title = "古詩詞名句"},
                                            StaticData::storeString));
  const Bytes before = files::readBytes(downloaded);

  std::string novel = "《我的書》\n\n";
  for (const char* n : {"一", "二", "三"}) {
    novel += std::string("第") + n + "回　回目\n";
    for (int p = 0; p < 8; ++p)
      novel += "\u3000\u3000話說眾人各自散去，天色已晚，城中百姓聞知此事，無不驚恐，便與眾人商議。\n";
  }
  const auto request = [&](const std::string& name, const std::string& id = "") {
    files::writeText(dir + "/" + name, novel);
    ImportRequest r;
    r.path = dir + "/" + name;
    r.id = id;
    r.dataDir = dir;
    r.key = StaticData::storeString;
    r.fontName = "Noto Serif CJK TC";
    return r;
  };
  const auto packaged = [](const std::string& b) { return b == "tang300"; };

  const std::string digestId = importNovel(request("mingju.txt"), packaged).id;
  EXPECT_EQ(digestId.rfind("book-", 0), 0u) << digestId;
  EXPECT_EQ(files::readBytes(downloaded), before);
  EXPECT_EQ(importNovel(request("tang300.txt"), packaged).id.rfind("book-", 0), 0u);
  EXPECT_THROW(importNovel(request("x.txt", "mingju"), packaged), std::invalid_argument);
  EXPECT_THROW(importNovel(request("x.txt", "tang300"), packaged), std::invalid_argument);
  EXPECT_EQ(files::readBytes(downloaded), before);

  // Its own id again: the imported book is replaced.
  EXPECT_EQ(importNovel(request("mine.txt"), packaged).id, "mine");
  EXPECT_EQ(importNovel(request("mine.txt"), packaged).id, "mine");
  EXPECT_TRUE(files::isDirectory(dir + "/books/imported/mine"));

  StaticData::reset();
  files::removeAll(dir);
}

// The import packs the book in memory, in pieces; the archive holds what packing the written book folder
// gives, entry for entry and byte for byte (page_10 before page_2, as a folder packs).
TEST(ImportedBooksTest, TheArchivePackedInMemoryIsThatOfTheBookFolder) {
  const std::string dir = files::tempDirectory("lantai-import-pack");
  StaticData::reset();
  StaticData::storeString = "LantaiTestKey2026";
  std::string text = "《十二回》\n\n";
  for (int i = 1; i <= 12; ++i)
    text +=
        "第" + std::to_string(i) + "回　回目\n\u3000\u3000話說眾人各自散去，天色已晚，城中百姓聞知此事。\n";
  files::writeText(dir + "/twelve.txt", text);
  const ImportResult r =
      importNovel({dir + "/twelve.txt", "", dir, StaticData::storeString, "Noto Serif CJK TC"}, nullptr);
  ASSERT_EQ(r.chapters, 12u);

  const NovelFile novel = readNovelFile(dir + "/twelve.txt");
  const BookIntro intro = bookIntroFor(novel.book, {}, "twelve");
  const Bytes cover = files::readBytes(dir + "/books/imported/twelve/cover.jpg");
  writeBookFiles(dir + "/folder/twelve", novel.book, intro, cover,
                 [](size_t, const std::string& t) { return t; });
  FileCompresser::CompressAll(dir + "/folder/twelve", dir + "/folder.pw");

  const Bytes imported = FileCompresser::decompressStream(
      StaticData::DecryptDES(files::readBytes(dir + "/books/temp/twelve.pw"), StaticData::storeString));
  EXPECT_EQ(imported, FileCompresser::decompressFile(dir + "/folder.pw"));
  StaticData::reset();
  files::removeAll(dir);
}

// A long book is split beside the frames: a step with no budget left returns while the split is under way
// (the frame goes on), and the book the steps end with is the one a whole import makes.
TEST(ImportedBooksTest, ASteppedImportSplitsBesideTheFramesAndMakesTheSameBook) {
  const std::string dir = files::tempDirectory("lantai-import-steps");
  StaticData::reset();
  StaticData::storeString = "LantaiTestKey2026";
  std::string text = "《萬回書》\n\n";
  for (int i = 1; i <= 30000; ++i)
    text += "第" + std::to_string(i) + "回　題目\n\u3000\u3000此回甚短，然亦成章，字數足用二十以上矣。\n";
  files::writeText(dir + "/long.txt", text);
  const ImportRequest request{dir + "/long.txt", "", dir, StaticData::storeString, "Noto Serif CJK TC"};

  NovelImport job(request, nullptr);
  // Steps that end with the split to do or under way (its share of the progress line): the one that
  // decoded the text, then those that find the split still going on.
  int stepsAtTheSplit = 0;
  while (!job.step(std::chrono::microseconds(0)))
    if (job.progress() == 0.15f) ++stepsAtTheSplit;
  EXPECT_GE(stepsAtTheSplit, 2) << "the split held a step until it ended";
  EXPECT_EQ(job.result().chapters, 30000u);
  const Bytes stepped = files::readBytes(dir + "/books/temp/long.pw");

  const ImportResult whole = importNovel(request, nullptr);
  EXPECT_EQ(whole.chapters, 30000u);
  EXPECT_EQ(files::readBytes(dir + "/books/temp/long.pw"), stepped);
  StaticData::reset();
  files::removeAll(dir);
}

}  // namespace
}  // namespace lantai::test
