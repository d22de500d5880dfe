// The loading view of the reading screen: one chapter a frame, then one page a frame, the label's numbers,
// and no input until the first page shows.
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

TEST_F(Loading, OneChapterThenOnePageAFrameAndTheFirstPageAfterThat) {
  boot(800, 1280);
  // The chapter opened is paginated over frames: 17 lines a page, 4 pages.
  TestBook book = bookOf({17, 17 * 4, 17, 17});
  const int pages = 4;
  open(book, 1, 0, false);
  // The switch is carried out at the end of the frame after the request: that frame read chapter 0.
  AllPages& r = reader();
  std::vector<float> progress{r.loadingProgress()};
  int frames = 1;
  while (r.loadingProgress() < 100 && frames < 50) {
    host->step();
    ++frames;
    progress.push_back(r.loadingProgress());
  }
  EXPECT_EQ(progress, (std::vector<float>{20, 40, 60, 80, 82, 83, 84, 99, 100}));
  // Frames after the one that asked for the switch: the chapters, the pages and one more; the frame that
  // asked, where the user tapped, makes it chapters + pages + 2.
  EXPECT_EQ(frames, static_cast<int>(book.chapters.size()) + pages + 1);
  EXPECT_EQ(r.chapters()[1].pages.size(), 4u);
}

TEST_F(Loading, PageProgressCountsAPageAFrameAndStopsAt98) {
  boot(800, 1280);
  open(bookOf({17 * 30}), 0, 0, false);
  AllPages& r = reader();
  std::vector<float> progress{r.loadingProgress()};
  while (r.loadingProgress() < 100 && progress.size() < 100) {
    host->step();
    progress.push_back(r.loadingProgress());
  }
  // The chapter read, then one frame for each of the 29 page breaks: 82 with two pages, 83 with three.
  std::vector<float> expected{80};
  for (int pages = 2; pages <= 30; ++pages)
    expected.push_back(std::min(80.0f + static_cast<float>(pages), 98.0f));
  expected.push_back(99);
  expected.push_back(100);
  EXPECT_EQ(progress, expected);
  EXPECT_EQ(r.chapters()[0].pages.size(), 30u);
}

TEST_F(Loading, UsualBooksTakeAStepAFrameAndLongerOnesSeveral) {
  struct Case {
    const char* name;
    int chapters;
    int firstChapterPages;  // 17 lines a page
    bool usual;             // frames = chapters + pages + 1, exactly
  };
  const Case cases[] = {
      {"1000 chapters", 1000, 2, true},
      {"a first chapter of 200 pages", 3, 200, true},
      {"3000 chapters", 3000, 2, false},
      {"a first chapter of 201 pages", 3, 201, false},
      {"a first chapter of 900 pages", 3, 900, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boot(800, 1280);
    TestBook book = bookOf(std::vector<int>(c.chapters, 1));
    book.chapters[0] = oneCharLines(17 * c.firstChapterPages);
    open(book, 0, 0, false);
    AllPages& r = reader();
    std::vector<float> progress{r.loadingProgress()};
    int frames = 1;
    while (r.loadingProgress() < 100 && frames < 5000) {
      host->step();
      ++frames;
      progress.push_back(r.loadingProgress());
    }
    ASSERT_EQ(r.loadingProgress(), 100);
    EXPECT_EQ(r.chapters().size(), static_cast<size_t>(c.chapters));
    EXPECT_EQ(r.chapters()[0].pages.size(), static_cast<size_t>(c.firstChapterPages));
    const int oneAFrame = c.chapters + c.firstChapterPages + 1;
    if (c.usual) {
      EXPECT_EQ(frames, oneAFrame);
    } else {
      // A long book reads several chapters a frame, a long chapter typesets several pages a frame, from the
      // start.
      EXPECT_LT(frames, oneAFrame - c.chapters / 2 - c.firstChapterPages / 2);
      EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << "progress never goes back";
    }
    host.reset();
  }
}

TEST_F(Loading, LabelIsTheOnlyThingDrawnAndTapsWait) {
  boot(800, 1280);
  open(bookOf(std::vector<int>(30, 17)), 0, 0, false);
  host->step(3);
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
  ASSERT_TRUE(runUntil([&] { return r.loadingProgress() >= 100; }, 60));
  EXPECT_FALSE(bar().visible());
}

}  // namespace
}  // namespace lantai::test
