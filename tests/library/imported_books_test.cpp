// A book the reader imported keeps its id: the server's catalogue entry of that id is skipped, so neither
// the downloadable list nor a download can replace it.
#include <gtest/gtest.h>

#include "library/BookFixtures.h"
#include "library/BookList.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "state/StateFixture.h"
#include "ui/Rector.h"

namespace lantai::test {
namespace {

TEST(ImportedBooksTest, ACatalogueEntryWithAnImportedIdIsSkipped) {
  const std::string dir = files::tempDirectory("lantai-imported");
  resetStaticData();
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

  resetStaticData();
  Runtime::reset();
  files::removeAll(dir);
}

}  // namespace
}  // namespace lantai::test
