// The loading view of the reading screen: the page opened shows at once, the rest of the book is read
// behind it, a very long chapter is typeset over frames with the label counting, and no input reaches the
// page until it shows.
#include "reader_fixture.h"

namespace lantai::test {
namespace {

using Loading = ReaderScreenTest;

TEST(LoadingLabel, CountsFromNinetyToNinetyNine) {
  struct Case {
    float progress;
    const char* label;
  };
  const Case cases[] = {
      {0, "90 LOADING..."},  {20, "92 LOADING..."}, {80, "98 LOADING..."},   {99, "99 LOADING..."},
      {18, "91 LOADING..."}, {58, "95 LOADING..."}, {0.9f, "90 LOADING..."},
  };
  for (const Case& c : cases) EXPECT_EQ(AllPages::loadingLabel(c.progress), c.label) << c.progress;
}

TEST_F(Loading, ThePageOpenedShowsAtOnceAndTheRestOfTheBookIsReadBehindIt) {
  struct Case {
    const char* name;
    int chapters;
    int opened;
  };
  // A usual book, a long one (formerly a chapter a frame: 3 000 frames), the last chapter opened.
  const Case cases[] = {
      {"120 chapters", 120, 5}, {"3 000 chapters", 3000, 1500}, {"the last chapter", 40, 39}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boot(800, 1280);
    open(bookOf(std::vector<int>(static_cast<size_t>(c.chapters), 17 * 3)), c.opened, 2, false);
    AllPages& r = reader();
    // Made in the frame of the switch: its first frame on the screen draws the page.
    EXPECT_EQ(r.loadingProgress(), 100);
    EXPECT_EQ(r.chapterIndex(), c.opened);
    EXPECT_EQ(r.pageIndex(), 2);
    EXPECT_EQ(r.chapters().size(), static_cast<size_t>(c.chapters));
    EXPECT_EQ(r.chapters()[static_cast<size_t>(c.opened)].pages.size(), 3u);
    EXPECT_EQ(r.indexText(), "3/3");
    host->step();
    int ink = 0;
    for (int y = 80; y < 1100; y += 3)
      if (host->canvas().pixel(60, y).r < 0.5f) ++ink;
    EXPECT_GT(ink, 0) << "the page is drawn in the first frame";

    // The other chapters arrive over frames while the page is up, none of them typeset yet.
    int frames = 0;
    while (r.chaptersRead() < r.chapters().size() && frames < 2000) {
      host->step();
      ++frames;
      ASSERT_EQ(r.loadingProgress(), 100);
    }
    EXPECT_EQ(r.chaptersRead(), r.chapters().size());
    for (const auto& chp : r.chapters()) {
      EXPECT_FALSE(chp.content.empty()) << chp.index;
      EXPECT_EQ(chp.pages.empty(), chp.index != c.opened) << chp.index;
    }
    host.reset();
  }
}

TEST_F(Loading, AChapterEnteredBeforeItIsReadIsReadThen) {
  boot(800, 1280);
  const int count = 4000;
  // 16 lines on a chapter's first page when it is typeset on entry, 17 on the others: two pages.
  open(bookOf(std::vector<int>(count, 16 + 17)), 0, 0, false);
  AllPages& r = reader();
  ASSERT_EQ(r.loadingProgress(), 100);
  // The far end of the book is read last: still unread in the first frames.
  ASSERT_TRUE(r.chapters()[count - 1].content.empty()) << "reading 4 000 chapters took a single budget";
  r.onChapterIndexClicked(count - 1);
  EXPECT_EQ(r.chapterIndex(), count - 1);
  ASSERT_EQ(r.chapters()[count - 1].pages.size(), 2u);
  EXPECT_FALSE(r.chapters()[count - 1].pages[0].lines.empty());
  EXPECT_EQ(r.indexText(), "1/2");
}

TEST_F(Loading, AVeryLongChapterIsTypesetOverFramesAndLeavingMeanwhileKeepsThePlace) {
  boot(800, 1280);
  // 10 000 pages of one character a line: many frames' budgets on any machine.
  const int lines = 17 * 10000;
  BookStore::charOffset = 2 * 17 * 2000;  // the first character of page 2000 (each line 一 and a line feed)
  open(bookOf({lines, 17}), 0, 7, false);
  AllPages& r = reader();
  ASSERT_LT(r.loadingProgress(), 100) << "typeset in a single budget";
  host->step();
  ASSERT_LT(r.loadingProgress(), 100);
  EXPECT_GE(r.loadingProgress(), 80);
  // Leaving now keeps the place handed over, not a page of the chapter typeset so far.
  r.saveConfig();
  EXPECT_EQ(StaticData::charOffset, 2 * 17 * 2000);
  EXPECT_EQ(StaticData::pageIndex, 7);

  std::vector<float> progress{r.loadingProgress()};
  ASSERT_TRUE(runUntil(
      [&] {
        progress.push_back(r.loadingProgress());
        return r.loadingProgress() >= 100;
      },
      5000));
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << "progress never goes back";
  EXPECT_EQ(r.chapters()[0].pages.size(), 10000u);
  EXPECT_EQ(r.pageIndex(), 2000);
  r.saveConfig();
  EXPECT_EQ(StaticData::charOffset, 2 * 17 * 2000);
}

TEST_F(Loading, LabelIsTheOnlyThingDrawnAndTapsWait) {
  boot(800, 1280);
  // A chapter that takes far longer to typeset than the few frames of input below, on any machine.
  open(bookOf({17 * 40000}), 0, 0, false);
  host->step(2);
  AllPages& r = reader();
  ASSERT_LT(r.loadingProgress(), 100);
  const Image& img = host->canvas();
  // The label: 40 units from the right edge and 30 from the bottom, white on the clear colour.
  const Rect label = Rector::scaleRect(-40, -30, 480, 32, GUIAlign::RightBottom);
  int white = 0, elsewhere = 0;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) {
      const Color c = img.pixel(x, y);
      const bool lit = c.r > 0.5f && c.g > 0.5f && c.b > 0.5f;
      if (!lit) continue;
      if (label.contains({static_cast<float>(x), static_cast<float>(y)}))
        ++white;
      else if (y > 60)  // the development build's frame-rate strip may show at the top
        ++elsewhere;
    }
  EXPECT_GT(white, 20);
  EXPECT_EQ(elsewhere, 0);

  tapPointer(0.5f * w, 0.8f * h);
  host->key(KeyCode::Escape);
  EXPECT_FALSE(bar().visible());
  EXPECT_EQ(Runtime::currentScreen(), "Book");
  // A bound on frames, not a timing: the chapter is typeset 12 ms a frame, however slow the build.
  ASSERT_TRUE(runUntil([&] { return r.loadingProgress() >= 100; }, 5000));
  EXPECT_FALSE(bar().visible());
}

}  // namespace
}  // namespace lantai::test
