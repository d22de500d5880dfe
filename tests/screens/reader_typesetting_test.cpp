// The reading screen with its typesetting switches: pages in columns read right to left (so the tap zones,
// the arrow keys and the page turn are mirrored), the switches of the "more" view, and their persistence
// per book over the configured defaults.
#include "base/AppConfig.h"
#include "base/Json.h"
#include "reader_fixture.h"

namespace lantai::test {
namespace {

constexpr int kColumns = 11;  // 800 x 1280: W = 760, pitch L = 64

using Typesetting = ReaderScreenTest;

// Dark pixels of the page text (scheme 3: dark text on a light page) in a band of screen columns.
int inkIn(const Image& img, int x0, int x1) {
  int n = 0;
  for (int y = 60; y < 1160; y += 2)
    for (int x = x0; x < x1; ++x)
      if (img.pixel(x, y).r < 0.3f) ++n;
  return n;
}

TEST_F(Typesetting, ColumnsFillThePageFromTheRight) {
  boot(800, 1280);
  AppConfig::set("verticalText", "1");
  StaticData::scheme = 3;
  UIStyles::LoadUISchemes();
  open(bookOf({kColumns + 3}), 0, 1);  // opened over frames: 11 columns on the first page, 3 on the second
  AppConfig::set("verticalText", "0");
  AllPages& r = reader();
  ASSERT_TRUE(r.paginator().options().verticalText);
  ASSERT_EQ(r.chapters()[0].pages.size(), 2u);
  EXPECT_EQ(r.chapters()[0].pages[1].lines.size(), 3u);
  host->step();
  // Text area: x from 20 to 780 on screen; three columns of 64 px from its right edge.
  EXPECT_GT(inkIn(host->canvas(), 780 - 3 * 64, 780), 0);
  EXPECT_EQ(inkIn(host->canvas(), 20, 780 - 3 * 64), 0);
  // Each character stands in the top cell of its column.
  const Image& img = host->canvas();
  int lowest = 0;
  for (int y = 60; y < 1160; ++y)
    for (int x = 780 - 3 * 64; x < 780; ++x)
      if (img.pixel(x, y).r < 0.3f) lowest = y;
  EXPECT_LT(lowest, 60 + 32 + 4);
  StaticData::scheme = 0;
}

TEST_F(Typesetting, TapZonesKeysAndThePageTurnAreMirrored) {
  boot(800, 1280);
  AppConfig::set("verticalText", "1");
  StaticData::scheme = 3;
  UIStyles::LoadUISchemes();
  open(bookOf({kColumns * 5 + 1}), 0, 2);  // five full pages and one of a single column
  AppConfig::set("verticalText", "0");
  AllPages& r = reader();
  tapPointer(0.1f * w, 0.2f * h);  // left quarter of the lower half: the next page
  EXPECT_EQ(r.pageIndex(), 3);
  settle();
  tapPointer(0.9f * w, 0.2f * h);  // right quarter: back
  EXPECT_EQ(r.pageIndex(), 2);
  settle();
  host->key(KeyCode::Left);
  EXPECT_EQ(r.pageIndex(), 3);
  settle();
  host->key(KeyCode::Right);
  EXPECT_EQ(r.pageIndex(), 2);
  settle();
  host->key(KeyCode::PageDown);
  host->step();
  settle();
  host->key(KeyCode::Left);
  EXPECT_EQ(r.pageIndex(), 4);
  settle();
  host->step();

  // On to the page of one column: the old full page slides right, so the left of the screen already
  // shows the new page, whose only column stands at the right, under the old page.
  r.nextPage();
  ASSERT_EQ(r.pageIndex(), 5);
  host->step(3);  // offset 180
  EXPECT_EQ(inkIn(host->canvas(), 20, 170), 0);
  EXPECT_GT(inkIn(host->canvas(), 600, 780), 0) << "the old page's columns, moved right";
  settle();
  host->step();
  EXPECT_GT(inkIn(host->canvas(), 716, 780), 0);
  EXPECT_EQ(inkIn(host->canvas(), 20, 700), 0);
  StaticData::scheme = 0;
}

TEST_F(Typesetting, MoreViewSwitchesPersistPerBookOverTheConfiguration) {
  boot(800, 1280);
  open(bookOf({kColumns * 4}), 0, 2);
  AllPages& r = reader();
  ASSERT_FALSE(r.paginator().options().verticalText);
  ASSERT_TRUE(r.paginator().options().punctuationRules) << "the rules are on by default";
  const size_t first = Paginator::pageByteBegin(r.chapters()[0].pages, 2);
  showBar();
  r.onBarButtonClicked("more");
  host->step();
  tapRect(AllPages::toggleRect(1));  // 直排
  EXPECT_TRUE(r.paginator().options().verticalText);
  EXPECT_TRUE(r.paginator().options().punctuationRules);
  EXPECT_LE(Paginator::pageByteBegin(r.chapters()[0].pages, r.pageIndex()), first) << "the place is kept";
  tapRect(AllPages::toggleRect(0));  // 標點避頭尾
  EXPECT_FALSE(r.paginator().options().punctuationRules);
  EXPECT_TRUE(bar().visible()) << "a tap on a switch is not a tap on the page";
  r.onBarButtonClicked("more");  // closes the view, saving
  host->step();
  tapRect(AllPages::toggleRect(0));
  EXPECT_FALSE(r.paginator().options().punctuationRules)
      << "the switches take taps only while the view shows";

  const std::optional<Json> record = Json::parse(SettingsStore::getString("testbook"));
  ASSERT_TRUE(record && record->isObject());
  EXPECT_EQ(record->find("verticalText")->asBool(), true);
  EXPECT_EQ(record->find("punctuationRules")->asBool(), false);

  // The stored choice wins over a configured default; a book without one takes the default.
  ScreenSwitch::load("BookStore");
  ASSERT_TRUE(runUntil([] { return Runtime::currentScreen() == "BookStore"; }, 30));
  AppConfig::set("verticalText", "0");
  open(bookOf({kColumns * 4}), 0, 0);
  EXPECT_TRUE(reader().paginator().options().verticalText);
  EXPECT_FALSE(reader().paginator().options().punctuationRules) << "a stored choice of no rules is kept";
  ScreenSwitch::load("BookStore");
  ASSERT_TRUE(runUntil([] { return Runtime::currentScreen() == "BookStore"; }, 30));
  AppConfig::set("punctuationRules", "0");
  TestBook other = bookOf({kColumns});
  other.id = "otherbook";
  open(other, 0, 0);
  EXPECT_FALSE(reader().paginator().options().punctuationRules);
  EXPECT_FALSE(reader().paginator().options().verticalText);
  AppConfig::set("punctuationRules", "1");
}

TEST_F(Typesetting, PagesDoNotDependOnHowTheChapterWasReached) {
  // Opened over frames, then typeset again in one call after a switch goes off and on, and after a font size
  // change and back: the same pages every time, the first one as full as the others.
  boot(800, 1280);
  open(bookOf({17 * 3 + 5}), 0, 0);
  AllPages& r = reader();
  auto counts = [&r] {
    std::vector<size_t> n;
    for (const auto& p : r.chapters()[0].pages) n.push_back(p.lines.size());
    return n;
  };
  const std::vector<size_t> opened = counts();
  ASSERT_EQ(opened, (std::vector<size_t>{17, 17, 17, 5}));
  showBar();
  r.onBarButtonClicked("more");
  host->step();
  tapRect(AllPages::toggleRect(0));
  tapRect(AllPages::toggleRect(0));
  ASSERT_TRUE(r.paginator().options().punctuationRules);
  EXPECT_EQ(counts(), opened);
  r.onFontSizeChanged(20);
  r.onFontSizeChanged(32);
  EXPECT_EQ(counts(), opened);
}

}  // namespace
}  // namespace lantai::test
