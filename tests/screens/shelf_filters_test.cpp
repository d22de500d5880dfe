// The category filter page over the shelf at 800 x 1280: panel and rows, selecting and deselecting, the
// sole category that stays selected, closing applies and stores the selection, no scrolling under it.
#include "platform/Json.h"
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
    for (int y = static_cast<int>(page()->indexesRect().y + r.y); y < static_cast<int>(page()->indexesRect().y + r.yMax());
         ++y)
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

}  // namespace
}  // namespace lantai::test
