// The reading place outlives the app: written to the settings file on every page turn, and kept when the
// app quits while the chapter is still being typeset.
#include "reader_fixture.h"

#include "base/Json.h"

namespace lantai::test {
namespace {

constexpr int kLines = 17;  // lines a page at 800 x 1280

using ReadingPlace = ReaderScreenTest;

// The book's record as the settings file on disk holds it (not the store's memory).
std::optional<Json> recordOnDisk(const std::string& settingsFile, const std::string& book) {
  if (!files::isFile(settingsFile)) return std::nullopt;
  const std::optional<Json> doc = Json::parse(files::readText(settingsFile));
  if (!doc || !doc->find(book) || !doc->find(book)->isString()) return std::nullopt;
  return Json::parse(doc->find(book)->asString());
}

int field(const std::optional<Json>& record, const char* key) {
  return record && record->find(key) ? static_cast<int>(record->find(key)->asNumber()) : -100;
}

TEST_F(ReadingPlace, EveryTurnIsOnDiskByTheNextFrame) {
  boot(800, 1280);
  const std::string file = SettingsStore::path();
  open(bookOf({kLines * 4, kLines * 2}), 0, 0);
  struct Turn {
    float x;  // fraction of the width, in the lower half
    int chapter, page;
  };
  for (const Turn& t : {Turn{0.9f, 0, 1}, Turn{0.9f, 0, 2}, Turn{0.1f, 0, 1}, Turn{0.9f, 0, 2},
                        Turn{0.9f, 0, 3}, Turn{0.9f, 1, 0}}) {
    tapPointer(t.x * w, 0.2f * h);
    host->step();
    const std::optional<Json> record = recordOnDisk(file, "testbook");
    ASSERT_TRUE(record) << "the settings file holds the book's record after the first turn";
    EXPECT_EQ(field(record, "chapterIndex"), t.chapter);
    EXPECT_EQ(field(record, "pageIndex"), t.page);
    settle();
  }
  // The chapter's first character, counted in code points.
  EXPECT_EQ(field(recordOnDisk(file, "testbook"), "charOffset"), 0);
}

TEST_F(ReadingPlace, QuittingWhileTheChapterIsTypesetKeepsThePlaceHandedOverOnDisk) {
  boot(800, 1280);
  const std::string file = SettingsStore::path();
  // 10 000 pages of one-character lines, typeset over many frames; the place is on page 2000.
  const int pages = 10000;
  const int offset = 2 * kLines * 2000;
  BookStore::charOffset = offset;
  open(bookOf({kLines * pages}), 0, 0, false);
  host->step();
  ASSERT_LT(reader().loadingProgress(), 100) << "still typesetting";
  host.reset();  // the app quits, as when the window is closed
  const std::optional<Json> record = recordOnDisk(file, "testbook");
  EXPECT_EQ(field(record, "charOffset"), offset);
  EXPECT_EQ(field(record, "pageIndex"), 0);

  // Started again, the book opens on the page of that character.
  restart(800, 1280);
  StaticData::bookName = "testbook";
  StaticData::loadBookConfig();
  BookStore::charOffset = StaticData::charOffset;
  open(bookOf({kLines * pages}), StaticData::chapterIndex, StaticData::pageIndex, false);
  ASSERT_TRUE(runUntil([this] { return reader().loadingProgress() >= 100; }, 5000));
  EXPECT_EQ(reader().pageIndex(), 2000) << "each line is 一 and a line feed: 2 code points";
}

}  // namespace
}  // namespace lantai::test
