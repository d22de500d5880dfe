// The bookmarks of a book's record: what a save writes, what a restarted app reads back, and what a load
// makes of stored values of the wrong shape.
#include <gtest/gtest.h>

#include <string>

#include "base/Json.h"
#include "platform/SettingsStore.h"
#include "state/StateFixture.h"
#include "state/StaticData.h"

namespace lantai::test {
namespace {

class BookmarksTest : public StateTest {
 protected:
  std::vector<Bookmark> loaded(const std::string& bookmarksJson) {
    SettingsStore::setString("sgyy", R"({"pageIndex":3,"bookmarks":)" + bookmarksJson + "}");
    StaticData::bookName = "sgyy";
    StaticData::loadBookConfig();
    return StaticData::bookmarks;
  }
};

TEST_F(BookmarksTest, SavedWithTheRecordAndReadBackAfterARestart) {
  StaticData::bookName = "sgyy";
  StaticData::bookmarks = {{36, 120, "\xE5\x8D\xB4\xE8\xAA\xAA", 1767225600}, {0, 0, "", 5}};
  StaticData::saveBookConfig();
  reopenStore();
  const std::optional<Json> record = Json::parse(SettingsStore::getString("sgyy"));
  ASSERT_TRUE(record && record->isObject());
  const Json* list = record->find("bookmarks");
  ASSERT_TRUE(list && list->isArray());
  ASSERT_EQ(list->asArray().size(), 2u);
  const Json& first = list->asArray()[0];
  EXPECT_EQ(first.find("chapter")->asNumber(), 36);
  EXPECT_EQ(first.find("charOffset")->asNumber(), 120);
  EXPECT_EQ(first.find("label")->asString(), "\xE5\x8D\xB4\xE8\xAA\xAA");
  EXPECT_EQ(first.find("time")->asNumber(), 1767225600);

  StaticData::bookmarks.clear();
  StaticData::loadBookConfig();
  EXPECT_EQ(StaticData::bookmarks,
            (std::vector<Bookmark>{{36, 120, "\xE5\x8D\xB4\xE8\xAA\xAA", 1767225600}, {0, 0, "", 5}}));

  // The last one removed: the record holds none, and none come back.
  StaticData::bookmarks.clear();
  StaticData::saveBookConfig();
  StaticData::loadBookConfig();
  EXPECT_TRUE(StaticData::bookmarks.empty());
  EXPECT_EQ(Json::parse(SettingsStore::getString("sgyy"))->find("bookmarks"), nullptr);
}

TEST_F(BookmarksTest, StoredValuesOfTheWrongShapeAreRefusedOrClamped) {
  struct Case {
    std::string stored;
    std::vector<Bookmark> expected;
  } cases[] = {
      {R"("not a list")", {}},
      {R"({"chapter":1})", {}},
      {R"([1, "x", null, [], {}])", {}},
      {R"([{"chapter":"1","charOffset":0}, {"chapter":1,"charOffset":true}])", {}},
      {R"([{"chapter":-1,"charOffset":0}, {"chapter":1,"charOffset":-5}])", {}},
      {R"([{"chapter":1e30,"charOffset":0}, {"chapter":1,"charOffset":3e9}])", {}},
      {R"([{"chapter":2,"charOffset":7,"label":5}])", {}},
      // Fractions are truncated, a missing label or time is empty or 0, a bad time is 0.
      {R"([{"chapter":2.9,"charOffset":7.5}])", {{2, 7, "", 0}}},
      {R"([{"chapter":2,"charOffset":7,"label":"x","time":-3}])", {{2, 7, "x", 0}}},
      // Newest first, whatever the order stored; the same place twice is kept once (the newer).
      {R"([{"chapter":1,"charOffset":1,"time":10},{"chapter":2,"charOffset":2,"time":30},)"
       R"({"chapter":1,"charOffset":1,"label":"new","time":40}])",
       {{1, 1, "new", 40}, {2, 2, "", 30}}},
  };
  for (const Case& c : cases) EXPECT_EQ(loaded(c.stored), c.expected) << c.stored;
  EXPECT_EQ(StaticData::pageIndex, 3) << "the rest of the record is read as ever";

  // A label of a megabyte is cut; damaged text in it is replaced.
  const std::vector<Bookmark> cut =
      loaded(R"([{"chapter":0,"charOffset":0,"label":")" + std::string(1 << 20, 'a') + R"("}])");
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].label, std::string(StaticData::kMaxBookmarkLabel, 'a'));
}

TEST_F(BookmarksTest, AHundredThousandStoredAreCutToTheNewestKept) {
  std::string list = "[";
  for (int i = 0; i < 100000; ++i)
    list += (i ? "," : "") + std::string(R"({"chapter":)") + std::to_string(i % 120) + R"(,"charOffset":)" +
            std::to_string(i) + R"(,"label":"l","time":)" + std::to_string(i) + "}";
  list += "]";
  const std::vector<Bookmark> kept = loaded(list);
  ASSERT_EQ(kept.size(), StaticData::kMaxBookmarks);
  EXPECT_EQ(kept.front().time, 99999);
  EXPECT_EQ(kept.back().time, 100000 - static_cast<int64_t>(StaticData::kMaxBookmarks));
  // Written back, the record keeps only those.
  StaticData::saveBookConfig();
  StaticData::loadBookConfig();
  EXPECT_EQ(StaticData::bookmarks, kept);
}

}  // namespace
}  // namespace lantai::test
