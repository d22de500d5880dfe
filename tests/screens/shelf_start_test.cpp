// The shelf as a first start shows it: the bookshelf (not the cover) with its packaged books at once, or a
// history being read with the status line up; the bar sliding in and at rest; the back key.
#include "screens/shelf_fixture.h"

namespace lantai::test {
namespace {

bool near(float a, float b) {
  return std::abs(a - b) < 0.01f;
}

::testing::AssertionResult sameRect(const Rect& r, Rect expected) {
  if (near(r.x, expected.x) && near(r.y, expected.y) && near(r.width, expected.width) &&
      near(r.height, expected.height))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << toText(r) << " instead of " << toText(expected);
}

// Eight downloaded books in the history, read one a frame.
void writeHistoryOfEight(const std::string& dataDir) {
  std::vector<BookSpec> books;
  std::string history = "[";
  for (int i = 1; i <= 8; ++i) {
    books.push_back({.id = "hist" + std::to_string(i), .catalog = "詩詞"});
    history += (i > 1 ? ",\"" : "\"") + books.back().id + "\"";
  }
  writeDownloadedBooks(dataDir, books);
  writeSettings(dataDir, {{"readedBooks", history + "]"}});
  BookList::buildFrameBudget = {};
}

TEST_F(ShelfTest, AHistoryBeingReadShowsTheStatusLineThenItsFirstScreenfulThenTheRest) {
  writeHistoryOfEight(dataDir());
  Log::Capture log;
  App& app = start();
  ASSERT_TRUE(app.stepUntil([] { return App::shelf() != nullptr; }, 30));
  BookList* shelf = App::shelf();
  EXPECT_TRUE(shelf->externalBookDownloading());
  EXPECT_EQ(shelf->backgroundText(), StaticData::localString("downloading"));
  EXPECT_NE(shelf->backgroundText(), "downloading") << "the caption comes from the language table";
  EXPECT_TRUE(shelf->currentBookItems().empty());
  app.host().step();
  EXPECT_TRUE(log.contains("admob : ShowWinBannerAd started!"));

  // The status line is drawn in the band right above the bar: some pixels there are the text colour.
  const Image& canvas = app.host().canvas();
  const Rect bar = shelf->bottomBar()->rect();
  int lit = 0;
  for (int y = static_cast<int>(bar.y - bar.height); y < static_cast<int>(bar.y); y += 2)
    for (int x = 200; x < 600; x += 2)
      if (canvas.pixel(x, y).r > 0.5f) ++lit;
  EXPECT_GT(lit, 20);

  // Rows appear once the screen is full and two more are built, most recent first, the status line still
  // up; then the whole history and the packaged books.
  ASSERT_TRUE(app.stepUntil([&] { return !shelf->externalBookDownloading(); }, 30));
  EXPECT_TRUE(shelf->listBuilding());
  EXPECT_EQ(app.shownIds().size(), 8u) << "four rows fit (a part counted whole), two more, two packaged";
  EXPECT_EQ(app.shownIds().front(), "hist8");
  EXPECT_EQ(shelf->backgroundText(), StaticData::localString("downloading"));
  ASSERT_TRUE(app.waitForShelf());
  EXPECT_EQ(app.shownIds(), (std::vector<std::string>{"hist8", "hist7", "hist6", "hist5", "hist4", "hist3",
                                                      "hist2", "hist1", "tang300", "song100"}));
  EXPECT_TRUE(shelf->backgroundText().empty());
}

TEST_F(ShelfTest, FirstStartShowsThePackagedBooksAtOnce) {
  Log::Capture log;
  App& app = start();
  ASSERT_TRUE(app.stepUntil([] { return App::shelf() != nullptr; }, 30));
  BookList* shelf = App::shelf();
  EXPECT_EQ(App::store()->storeState(), BookStore::State::Books);
  EXPECT_EQ(StaticData::storeSate, BookStore::State::Books);
  // No downloaded book to read from the history: the list is built in the shelf's start step.
  EXPECT_FALSE(shelf->externalBookDownloading());
  EXPECT_FALSE(shelf->currentBookItems().empty());
  EXPECT_TRUE(log.contains("admob : ShowWinBannerAd started!"));

  ASSERT_TRUE(app.waitForShelf());
  EXPECT_TRUE(shelf->backgroundText().empty());
  EXPECT_TRUE(log.contains("admob : HideWinBannerAd started!"));
  // First run: the history is the seed "jpmch", not a packaged book here; packaged books in list order.
  EXPECT_EQ(StaticData::readedBooks, std::vector<std::string>{"jpmch"});
  EXPECT_EQ(app.shownIds(), (std::vector<std::string>{"tang300", "song100"}));
  for (const auto& e : shelf->currentBookItems()) {
    EXPECT_EQ(e->existMode, BookExistMode::Internal);
    EXPECT_FALSE(e->cover.empty());
    EXPECT_FALSE(e->title.empty());
  }
  EXPECT_EQ(StaticData::filters, shelf->allFilters());
  EXPECT_FALSE(StaticData::filters.empty());
}

TEST_F(ShelfTest, TheBarSlidesInForHalfASecondAndRestsAtTheBottom) {
  App& app = start();
  ASSERT_TRUE(app.stepUntil([] { return App::shelf() != nullptr; }, 30));
  StoreBottomBar* bar = App::shelf()->bottomBar();
  EXPECT_EQ(bar->state(), StoreBottomBar::State::FadeIn);
  app.host().step(2);
  EXPECT_GT(bar->rect().y, 1160.0f);
  const int frames = 1;
  int n = frames;
  while (bar->state() != StoreBottomBar::State::Normal && n < 60) {
    app.host().step();
    ++n;
  }
  // 100 design units at 200 a second; the first frames of the screen count too.
  EXPECT_NEAR(n * HeadlessHost::kFrameTime, 0.5, 0.1);

  EXPECT_TRUE(sameRect(bar->rect(), {0, 1160, 800, 120}));
  EXPECT_TRUE(sameRect(bar->catalogRect(), {368, 1170, 64, 64}));
  EXPECT_TRUE(sameRect(bar->homeRect(), {154, 1170, 64, 64}));
  EXPECT_TRUE(sameRect(bar->resumeRect(), {582, 1170, 64, 64}));
  EXPECT_TRUE(sameRect(bar->homeTextRect(), {154, 1234, 64, 44}));
  EXPECT_TRUE(sameRect(bar->catalogTextRect(), {368, 1234, 64, 44}));

  // The bar's colour and its darker top edge (scheme 0: bar 22, 22, 22; edge at alpha 0.2 over it).
  app.host().step();
  const Image& canvas = app.host().canvas();
  const Color bg = canvas.pixel(50, 1200);
  EXPECT_NEAR(bg.r * 255, 22, 2);
  const Color edge = canvas.pixel(50, 1161);
  EXPECT_LT(edge.r * 255, 22);
}

TEST_F(ShelfTest, TheBarAt1080x1920StartsLowerAndSizesItsLabelsFromTheIconsOfTheLastLayout) {
  App& app = start(1080, 1920);
  ASSERT_TRUE(app.stepUntil([] { return App::shelf() != nullptr; }, 60));
  StoreBottomBar* bar = App::shelf()->bottomBar();
  app.host().step();
  // The offset is in design units: 100 x yscale of them, so 100 x 1.5 x 1.5 pixels at the start.
  EXPECT_GT(bar->rect().y, 1740 + 200);
  ASSERT_TRUE(app.waitForShelf());
  const float x = 1.35f, y = 1.5f;
  EXPECT_TRUE(sameRect(bar->rect(), {0, 1740, 1080, 180}));
  EXPECT_NEAR(bar->homeTextRect().width, 64 * x * x, 0.01);
  EXPECT_NEAR(bar->resumeTextRect().width, 64 * x * x, 0.01);
  EXPECT_NEAR(bar->catalogTextRect().width, x * std::max(64 * x, 64 * y), 0.01);
  EXPECT_NEAR(bar->catalogTextRect().height, 44 * y, 0.01);
  // Icons are squared about their centres.
  EXPECT_NEAR(bar->catalogRect().width, 96, 0.01);
  EXPECT_NEAR(bar->catalogRect().height, 96, 0.01);
}

TEST_F(ShelfTest, TheListSwitchIsLitExactlyWhileTheDownloadableListIsShown) {
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  StoreBottomBar* bar = App::shelf()->bottomBar();
  app.tapCatalog();
  EXPECT_EQ(bar->optionMode(), StoreBottomBar::OptionMode::Filter);
  app.tapHome();
  // The list switch closes the filter state of the bar and of the shelf.
  EXPECT_EQ(bar->listMode(), StoreBottomBar::ListMode::NewBook);
  EXPECT_EQ(bar->optionMode(), StoreBottomBar::OptionMode::None);
  EXPECT_FALSE(App::shelf()->filtersPage()->visible());
  EXPECT_EQ(App::shelf()->listMode(), BookListMode::External);
  app.host().step();

  auto iconTint = [&](const Rect& r) {
    const Image& canvas = app.host().canvas();
    float best = 0;
    Color lit;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) {
        const Color c = canvas.pixel(x, y);
        if (c.r + c.g + c.b > best) {
          best = c.r + c.g + c.b;
          lit = c;
        }
      }
    return lit;
  };
  // Accent (62, 128, 221) on the list switch, the grey of frontColor on the others.
  Color home = iconTint(bar->homeRect());
  Color catalog = iconTint(bar->catalogRect());
  EXPECT_GT(home.b, home.r + 0.2f);
  EXPECT_NEAR(catalog.r, catalog.b, 0.05f);

  app.tapHome();
  EXPECT_EQ(bar->listMode(), StoreBottomBar::ListMode::Reading);
  app.host().step();
  home = iconTint(bar->homeRect());
  EXPECT_NEAR(home.r, home.b, 0.05f);
}

TEST_F(ShelfTest, BackKeyQuitsTheAppAlsoWithTheFilterPageOpen) {
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  app.tapCatalog();
  ASSERT_TRUE(App::shelf()->filtersPage()->visible());
  EXPECT_FALSE(app.host().quitRequested());
  app.host().key(KeyCode::Escape);
  EXPECT_TRUE(app.host().quitRequested());
}

TEST_F(ShelfTest, BackKeyQuitsWhileTheListIsStillBeingBuilt) {
  writeHistoryOfEight(dataDir());
  App& app = start();
  ASSERT_TRUE(app.stepUntil([] { return App::shelf() != nullptr; }, 30));
  ASSERT_TRUE(App::shelf()->externalBookDownloading());
  app.host().key(KeyCode::Escape);
  EXPECT_TRUE(app.host().quitRequested());
}

TEST_F(ShelfTest, TheCoverStaysUntilAPressWhileNoFullscreenAdIsShowing) {
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  Log::Capture log;
  App::store()->backToCover();
  EXPECT_EQ(StaticData::storeSate, BookStore::State::Cover);
  EXPECT_TRUE(log.contains("admob : ShowInterstitialAd started!"));
  app.host().step(3);
  EXPECT_EQ(App::store()->storeState(), BookStore::State::Cover);

  StaticData::interstitialGoogleShowing = true;
  app.host().tap(400, 300);
  EXPECT_EQ(App::store()->storeState(), BookStore::State::Cover)
      << "a press under a fullscreen ad is ignored";

  StaticData::interstitialGoogleShowing = false;
  app.host().press(10, 10);
  app.host().step(2);
  EXPECT_EQ(App::store()->storeState(), BookStore::State::Books);
  EXPECT_EQ(StaticData::storeSate, BookStore::State::Books);
  app.host().release(10, 10);
  app.host().step();
}

}  // namespace
}  // namespace lantai::test
