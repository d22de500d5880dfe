// Bookmarks on the reading screen: adding one (Ctrl+D, the bar's button), the mark on a page that holds
// one across a change of font size, the record in the settings file, the chapter index's 書籤 list after a
// restart (newest first, a tap opens, a long press or the delete mark removes), and stored bookmarks that
// point past the book or come by the hundred thousand.
#include <chrono>

#include "base/Json.h"
#include "base/Log.h"
#include "reader_fixture.h"

namespace lantai::test {
namespace {

class Bookmarks : public ReaderScreenTest {
 protected:
  // Three chapters of 50 one-character lines: three pages each at 800 x 1280.
  TestBook book() { return bookOf({50, 50, 50}); }
  std::vector<Json> stored() {
    const std::optional<Json> record = Json::parse(SettingsStore::getString("testbook"));
    const Json* list = record ? record->find("bookmarks") : nullptr;
    return list && list->isArray() ? list->asArray() : std::vector<Json>{};
  }
  // The ribbon in the top-right corner, in the accent colour.
  bool markShown() {
    host->step();
    const Rect r = Rector::scaleRect(-2, 0, 18, 34, GUIAlign::RightTop);
    const Color c = host->canvas().pixel(static_cast<int>(r.center().x), static_cast<int>(r.y + 8));
    const Color accent = UIStyles::scheme.selecedColor;
    return std::abs(c.r - accent.r) < 0.05f && std::abs(c.g - accent.g) < 0.05f &&
           std::abs(c.b - accent.b) < 0.05f;
  }
  void openBookmarksList() {
    showBar();
    tapRect(bar().mBarIndexesRect);
    ASSERT_TRUE(index().visible());
    if (!index().mShowingBookmarks) tapRect(index().mBookmarksTabRect);
    ASSERT_TRUE(index().mShowingBookmarks);
  }
  float rowY(int row) { return index().mBookmarkList.rowRect(row).center().y; }
};

TEST_F(Bookmarks, AddedMarkedKeptAcrossARestartOpenedAndRemoved) {
  boot(800, 1280);
  open(book(), 1, 1);
  EXPECT_FALSE(markShown());
  const int64_t before =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  host->key(KeyCode::CtrlD);
  ASSERT_EQ(StaticData::bookmarks.size(), 1u);
  const Bookmark first = StaticData::bookmarks[0];
  EXPECT_EQ(first.chapter, 1);
  // Page 1 of chapter 1 (opened over frames: 17 lines a page) begins at line 17: "一\n" a line.
  EXPECT_EQ(first.charOffset, 17 * 2);
  EXPECT_EQ(first.label, "\xE4\xB8\x80") << "the first line of the page";
  EXPECT_GE(first.time, before);
  EXPECT_LE(first.time, before + 60);
  EXPECT_TRUE(markShown());
  // Written at once, as the issue's record has it.
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0].find("chapter")->asNumber(), 1);
  EXPECT_EQ(stored()[0].find("charOffset")->asNumber(), 34);
  EXPECT_EQ(stored()[0].find("label")->asString(), "\xE4\xB8\x80");
  // A page marks once.
  host->key(KeyCode::CtrlD);
  EXPECT_EQ(StaticData::bookmarks.size(), 1u);

  // A larger font puts the place on another page: that page shows the mark, its neighbours do not.
  reader().onFontSizeChanged(static_cast<float>(reader().paginator().pageStyle().fontSize + 12));
  EXPECT_TRUE(markShown());
  EXPECT_TRUE(reader().pageHasBookmark());
  reader().nextPage();
  settle();
  EXPECT_FALSE(markShown());
  reader().onFontSizeChanged(static_cast<float>(reader().paginator().pageStyle().fontSize - 12));

  // The bar's button on another page, the button lit there.
  reader().onChapterIndexClicked(2);
  settle();
  showBar();
  EXPECT_FALSE(bar().pageMarked);
  tapRect(bar().mBarBookmarkRect);
  EXPECT_TRUE(bar().pageMarked);
  ASSERT_EQ(StaticData::bookmarks.size(), 2u);
  EXPECT_EQ(StaticData::bookmarks[0].chapter, 2) << "newest first";
  reader().saveConfig();

  // After a restart the chapter index's second list holds them, newest first.
  restart(800, 1280);
  open(book(), 0, 0);
  ASSERT_EQ(StaticData::bookmarks.size(), 2u);
  openBookmarksList();
  ASSERT_EQ(index().mBookmarkRows.size(), 2u);
  EXPECT_EQ(index().mBookmarkRows[0].detail.rfind("\xE7\xAC\xAC"
                                                  "3",
                                                  0),
            0u)
      << "chapter 2's title first";
  // A tap opens the page that holds it.
  host->tap(200, rowY(1));
  EXPECT_FALSE(index().visible());
  EXPECT_EQ(reader().chapterIndex(), 1);
  EXPECT_TRUE(reader().pageHasBookmark());
  settle();

  // A long press removes one; the delete mark the other; the record holds none then.
  openBookmarksList();
  host->press(200, rowY(0));
  host->stepSeconds(IndexesPage::kLongPressSeconds + 0.1);
  host->release(200, rowY(0));
  host->step();
  ASSERT_EQ(StaticData::bookmarks.size(), 1u);
  EXPECT_EQ(StaticData::bookmarks[0].chapter, 1);
  EXPECT_TRUE(index().visible()) << "the list stays";
  ASSERT_EQ(index().mBookmarkRows.size(), 1u);
  tapRect(index().bookmarkDeleteRect(0));
  EXPECT_TRUE(StaticData::bookmarks.empty());
  EXPECT_TRUE(index().mBookmarkRows.empty());
  EXPECT_TRUE(stored().empty());
  EXPECT_FALSE(reader().pageHasBookmark());
}

TEST_F(Bookmarks, APressThatMovesRemovesNothingHoweverLongItIsHeld) {
  boot(800, 1280);
  SettingsStore::setString("testbook",
                           R"({"bookmarks":[{"chapter":0,"charOffset":0},{"chapter":2,"charOffset":4}]})");
  open(book(), 1, 0);
  openBookmarksList();
  host->drag(200, rowY(0), 200, rowY(0) + 200, 1.0);  // held longer than a long press, but moving
  EXPECT_EQ(StaticData::bookmarks.size(), 2u);
  EXPECT_TRUE(index().visible());
}

TEST_F(Bookmarks, StoredBookmarksPastTheBookOrByTheHundredThousand) {
  boot(800, 1280);
  std::string list = R"([{"chapter":99,"charOffset":1000000000,"label":"far","time":2000000000})";
  for (int i = 0; i < 100000; ++i)
    list += R"(,{"chapter":)" + std::to_string(i % 3) + R"(,"charOffset":)" + std::to_string(i) +
            R"(,"label":"x","time":)" + std::to_string(i) + "}";
  SettingsStore::setString("testbook", R"({"chapterIndex":0,"bookmarks":)" + list + "]}");
  open(book(), 0, 0);
  EXPECT_EQ(StaticData::bookmarks.size(), StaticData::kMaxBookmarks);
  openBookmarksList();
  host->step(3);
  ASSERT_EQ(index().mBookmarkRows.size(), StaticData::kMaxBookmarks);
  EXPECT_EQ(index().mBookmarkRows[0].label, "far");
  // The list scrolls to its end (the wheel acts where the pointer is).
  host->moveTo(400, 600);
  for (int i = 0; i < 5; ++i) host->queue({InputEvent::Kind::Wheel, {400, 600}, KeyCode::None, 1000});
  host->step();
  EXPECT_LT(index().mBookmarkList.offset, -index().mBookmarkList.rowHeight * 900);
  host->queue({InputEvent::Kind::Wheel, {400, 600}, KeyCode::None, -1e6f});
  host->step();
  // One that lies past the book opens its last page.
  host->tap(200, rowY(0));
  EXPECT_EQ(reader().chapterIndex(), 2);
  EXPECT_EQ(reader().pageIndex(), static_cast<int>(reader().chapters()[2].pages.size()) - 1);
  EXPECT_TRUE(reader().pageHasBookmark()) << "clamped to the end of the book";
}

}  // namespace
}  // namespace lantai::test
