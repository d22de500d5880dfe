// The category filter page over the shelf at 800 x 1280: panel and rows, selecting and deselecting, the
// sole category that stays selected, closing applies and stores the selection, no scrolling under it.
#include <algorithm>
#include <set>

#include "base/Json.h"
#include "screens/shelf_fixture.h"

namespace lantai::test {
namespace {

std::vector<BookSpec> booksOfCategories(const std::vector<std::string>& categories) {
  std::vector<BookSpec> books;
  int n = 0;
  for (const auto& c : categories) books.push_back({.id = "cat" + std::to_string(++n), .catalog = c});
  return books;
}

std::string historyOf(const std::vector<BookSpec>& books) {
  std::string json = "[";
  for (const auto& b : books) json += (json.size() > 1 ? ",\"" : "\"") + b.id + "\"";
  return json + "]";
}

class FiltersTest : public ShelfTest {
 protected:
  App& startWith(const std::vector<std::string>& categories) {
    const auto books = booksOfCategories(categories);
    writeDownloadedBooks(dataDir(), books);
    writeSettings(dataDir(), {{"readedBooks", historyOf(books)}});
    App& app = start();
    EXPECT_TRUE(app.waitForShelf());
    return app;
  }
  FiltersPage* page() { return App::shelf()->filtersPage(); }
  void tapRow(size_t h) {
    const Rect r = page()->filterItems().at(h).r;
    mApp->host().tap(r.x + r.width / 2, page()->indexesRect().y + r.y + r.height / 2);
  }
  // The brightest pixel of a row: the colour its caption is drawn in.
  Color captionColour(size_t h) {
    const Rect r = page()->filterItems().at(h).r;
    const Image& canvas = mApp->host().canvas();
    Color best{0, 0, 0, 1};
    for (int y = static_cast<int>(page()->indexesRect().y + r.y);
         y < static_cast<int>(page()->indexesRect().y + r.yMax()); ++y)
      for (int x = 0; x < 800; ++x) {
        const Color c = canvas.pixel(x, y);
        if (c.r + c.g + c.b > best.r + best.g + best.b) best = c;
      }
    return best;
  }
};

TEST_F(FiltersTest, FiveCategoriesSitAtTheBottomOfThePanel) {
  App& app = startWith({"甲類", "乙類", "丙類", "丁類"});
  ASSERT_EQ(App::shelf()->allFilters().size(), 5u);
  app.tapCatalog();
  ASSERT_TRUE(page()->visible());
  app.host().step();
  EXPECT_EQ(page()->indexesRect(), (Rect{0, 440, 800, 720}));
  const auto& rows = page()->filterItems();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_FLOAT_EQ(page()->indexOffsetY(), 220);
  for (size_t h = 0; h < rows.size(); ++h) {
    EXPECT_EQ(rows[h].r, (Rect{0, 220 + 100.0f * static_cast<float>(h), 800, 100}));
    EXPECT_EQ(rows[h].str, App::shelf()->allFilters()[h]);
  }
  // Every category is selected on a first run: all captions in cyan.
  for (size_t h = 0; h < rows.size(); ++h) {
    const Color c = captionColour(h);
    EXPECT_LT(c.r, 0.2f) << h;
    EXPECT_GT(c.g, 0.8f) << h;
  }
}

TEST_F(FiltersTest, TapsDeselectAndSelectAndTheSoleCategoryStaysSelected) {
  App& app = startWith({"甲類", "乙類"});
  app.tapCatalog();
  app.host().step();
  ASSERT_EQ(page()->filterItems().size(), 3u);
  const std::vector<std::string> all = App::shelf()->allFilters();

  tapRow(1);
  EXPECT_EQ(StaticData::filters, (std::vector<std::string>{all[0], all[2]}));
  app.host().step();
  // A deselected caption is drawn in the scheme's front colour (172, 172, 172), the others in cyan.
  const Color off = captionColour(1);
  EXPECT_NEAR(off.r * 255, 172, 3);
  EXPECT_NEAR(off.g * 255, 172, 3);
  EXPECT_LT(captionColour(0).r, 0.2f);

  tapRow(1);
  EXPECT_EQ(StaticData::filters, (std::vector<std::string>{all[0], all[2], all[1]}));
  tapRow(0);
  tapRow(2);
  EXPECT_EQ(StaticData::filters, std::vector<std::string>{all[1]});
  tapRow(1);
  EXPECT_EQ(StaticData::filters, std::vector<std::string>{all[1]}) << "the only selected category stays";
  // The shelf's rows change only when the page closes.
  EXPECT_EQ(App::shelf()->currentBookItems().size(), 4u);

  app.tapCatalog();
  EXPECT_FALSE(page()->visible());
  ASSERT_EQ(App::shelf()->currentBookItems().size(), 1u);
  EXPECT_EQ(App::shelf()->currentBookItems()[0]->catalog, all[1]);
  EXPECT_EQ(SettingsStore::getString("filters"), Json(Json::Array{Json(all[1])}).dump());

  // Reopened, the page still lists every category.
  app.tapCatalog();
  EXPECT_EQ(page()->filterItems().size(), 3u);
}

TEST_F(FiltersTest, RowsAreNeitherScrolledNorTappedWhileThePageIsOpen) {
  App& app = startWith({"甲類", "乙類", "丙類"});
  ASSERT_EQ(App::shelf()->currentBookItems().size(), 5u);
  app.host().drag(400, 400, 400, 100, 0.3);
  EXPECT_LT(App::shelf()->indexOffsetY(), 0);
  app.host().drag(400, 100, 400, 1000, 0.3);
  EXPECT_EQ(App::shelf()->indexOffsetY(), 0);

  app.tapCatalog();
  app.host().drag(400, 400, 400, 100, 0.3);
  EXPECT_EQ(App::shelf()->indexOffsetY(), 0);
  // A tap on a cover above the panel opens nothing.
  app.host().tap(100, 200);
  app.host().step(15);
  EXPECT_FALSE(App::shelf()->loadingTask());
}

TEST_F(FiltersTest, EightCategoriesStartAtTheTopAndTheLastIsCutOff) {
  App& app = startWith({"一", "二", "三", "四", "五", "六", "七"});
  app.tapCatalog();
  app.host().step();
  ASSERT_EQ(page()->filterItems().size(), 8u);
  EXPECT_FLOAT_EQ(page()->indexOffsetY(), 0);
  EXPECT_EQ(page()->filterItems()[7].r, (Rect{0, 700, 800, 100}));
}

TEST_F(FiltersTest, NewCategoriesAreSelectedOnEveryShelfAndRunAndDeselectedOnesStayOff) {
  const auto books = booksOfCategories({"甲類", "乙類"});
  writeDownloadedBooks(dataDir(), books);
  writeSettings(dataDir(), {{"readedBooks", historyOf(books)}});
  {
    App& app = start();
    ASSERT_TRUE(app.waitForShelf());
    app.tapCatalog();
    app.host().step();
    const auto& rows = page()->filterItems();
    const auto second = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.str == "乙類"; });
    ASSERT_NE(second, rows.end());
    tapRow(static_cast<size_t>(second - rows.begin()));
    app.tapCatalog();  // stored on closing
    ASSERT_EQ(app.shownIds().size(), 3u);
  }
  // A later run meets a category the shelf never saw: it is selected; the deselected one stays off.
  auto more = books;
  more.push_back({.id = "cat3", .catalog = "丙類"});
  writeDownloadedBooks(dataDir(), {more.back()});
  writeSettings(dataDir(), {{"readedBooks", historyOf(more)}});
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  std::set<std::string> selected(StaticData::filters.begin(), StaticData::filters.end());
  EXPECT_EQ(selected.count("丙類"), 1u);
  EXPECT_EQ(selected.count("乙類"), 0u);
  std::vector<std::string> shown = app.shownIds();
  EXPECT_EQ(shown.front(), "cat3");
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "cat2"), 0);
  // And a shelf screen after the reader does the same.
  app.tapCover(0);
  ASSERT_TRUE(app.waitForReader());
  app.host().key(KeyCode::Escape);
  ASSERT_TRUE(app.waitForShelf());
  shown = app.shownIds();
  EXPECT_EQ(shown.front(), "cat3");
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "cat2"), 0);
}

TEST_F(FiltersTest, TheLastSelectedCategoryOnThePageStaysSelectedWhateverElseIsStored) {
  const auto books = booksOfCategories({"甲類"});
  writeDownloadedBooks(dataDir(), books);
  // A category of an earlier catalogue is selected too, but no book of this shelf has it.
  writeSettings(dataDir(), {{"readedBooks", historyOf(books)}, {"filters", R"(["舊類","甲類","詩詞"])"}});
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  app.tapCatalog();
  app.host().step();
  ASSERT_EQ(page()->filterItems().size(), 2u);
  tapRow(0);
  tapRow(1);
  app.tapCatalog();
  EXPECT_FALSE(App::shelf()->currentBookItems().empty()) << "the shelf must not be emptied";
  EXPECT_EQ(StaticData::filters.size(), 2u);
}

TEST_F(FiltersTest, MoreCategoriesThanLastTimeStartAtTheTopAndScrollWithinReach) {
  // Nine categories among the oldest books of a history of 29, read one a frame, the most recent first:
  // the page opens before the list is built.
  auto books = booksOfCategories({"一", "二", "三", "四", "五", "六", "七", "八", "九"});
  for (int i = 1; i <= 20; ++i) books.push_back({.id = "recent" + std::to_string(i), .catalog = "一"});
  writeDownloadedBooks(dataDir(), books);
  writeSettings(dataDir(), {{"readedBooks", historyOf(books)}});
  BookList::buildFrameBudget = {};  // an entry a frame
  App& app = start();
  ASSERT_TRUE(app.stepUntil([] {
    return App::shelf() && App::shelf()->bottomBar() &&
           App::shelf()->bottomBar()->state() == StoreBottomBar::State::Normal;
  }));
  ASSERT_TRUE(App::shelf()->listBuilding());
  app.tapCatalog();
  app.host().step();
  const size_t early = page()->filterItems().size();
  ASSERT_LE(early, 7u);
  EXPECT_FLOAT_EQ(page()->indexOffsetY(), 720 - 100.0f * static_cast<float>(early));
  app.tapCatalog();
  ASSERT_TRUE(app.waitForShelf());

  app.tapCatalog();
  app.host().step();
  const auto n = page()->filterItems().size();
  ASSERT_EQ(n, 10u);
  EXPECT_FLOAT_EQ(page()->indexOffsetY(), 0) << "the offset of the smaller list is not kept";
  // A drag scrolls the rows, no further than the last one resting on the bar.
  app.host().drag(400, 1000, 400, 300, 0.3);
  app.host().step();
  EXPECT_FLOAT_EQ(page()->indexOffsetY(), 720 - 1000);
  EXPECT_TRUE(page()->visible());
  const std::string last = page()->filterItems()[9].str;
  ASSERT_NE(std::find(StaticData::filters.begin(), StaticData::filters.end(), last),
            StaticData::filters.end());
  tapRow(9);
  EXPECT_EQ(std::find(StaticData::filters.begin(), StaticData::filters.end(), last),
            StaticData::filters.end());
  app.host().drag(400, 300, 400, 1100, 0.3);
  app.host().step();
  EXPECT_FLOAT_EQ(page()->indexOffsetY(), 0);
}

TEST_F(FiltersTest, APressThatMovesBeyondTheSlopChoosesNothing) {
  App& app = startWith({"甲類", "乙類"});
  app.tapCatalog();
  app.host().step();
  const std::vector<std::string> before = StaticData::filters;
  const Rect r = page()->filterItems().at(1).r;
  const float x = r.x + r.width / 2, y = page()->indexesRect().y + r.y + r.height / 2;
  // Away and back onto the same row: a drag.
  app.host().press(x, y);
  app.host().step();
  app.host().moveTo(x + 60, y + 20);
  app.host().step();
  app.host().moveTo(x, y);
  app.host().step();
  app.host().release(x, y);
  app.host().step();
  EXPECT_EQ(StaticData::filters, before);
  // A wobble within the slop is still a tap.
  app.host().press(x, y);
  app.host().step();
  app.host().moveTo(x + 5, y + 3);
  app.host().step();
  app.host().release(x + 5, y + 3);
  app.host().step();
  EXPECT_NE(StaticData::filters, before);
}

}  // namespace
}  // namespace lantai::test
