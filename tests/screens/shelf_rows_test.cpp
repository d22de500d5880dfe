// The shelf's rows at 800 x 1280: geometry, scrolling limits, the reading-history order, opening a book and
// coming back, resume, and everything kept across a restart on the same data folder.
#include <cmath>

#include "base/Json.h"
#include "base/Utf.h"
#include "platform/ImmediateGui.h"
#include "screens/shelf_fixture.h"
#include "ui/ui_gui_host.h"

namespace lantai::test {
namespace {

const std::vector<BookSpec> kDownloaded = {
    {.id = "dl1", .title = "甲本", .catalog = "詩詞"},
    {.id = "dl2", .title = "乙本", .catalog = "詩詞"},
};

TEST_F(ShelfTest, RowGeometryAndScrollingLimits) {
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  BookList* shelf = App::shelf();
  const Rect c = shelf->conentRect();
  EXPECT_EQ(c, (Rect{20, 64, 760, 1060}));
  ASSERT_EQ(shelf->currentBookItems().size(), 2u);
  for (size_t k = 0; k < 2; ++k)
    EXPECT_EQ(shelf->currentBookItems()[k]->rect, (Rect{0, 380.0f * static_cast<float>(k), 760, 342}));

  // Two rows fit: the offset is held at 0 whatever the drag.
  app.host().drag(400, 900, 400, 200, 0.3);
  EXPECT_EQ(shelf->indexOffsetY(), 0);
  app.host().drag(400, 200, 400, 900, 0.3);
  EXPECT_EQ(shelf->indexOffsetY(), 0);
}

TEST_F(ShelfTest, OnlyTheCoverOfARowOpensTheBook) {
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  // Row 0 is 342 pixels high at (20, 64): its cover is 342 x 80 / 128 = 213.75 pixels wide.
  const struct {
    float x, y;
    bool opens;
  } taps[] = {
      {20 + 216, 64 + 40, false},   // the title, just right of the cover
      {20 + 400, 64 + 200, false},  // the introduction
      {20 + 100, 64 + 345, false},  // the separator under the row
      {20 + 211, 64 + 40, true},    // the cover's right edge
  };
  for (const auto& t : taps) {
    app.host().tap(t.x, t.y);
    // Opening a book makes it the last book and starts the switch to the reader.
    EXPECT_EQ(StaticData::lastBook == "tang300", t.opens) << t.x << "," << t.y;
    EXPECT_EQ(app.stepUntil([] { return !App::shelf() || App::shelf()->loadingTask(); }, 15), t.opens);
  }
}

TEST_F(ShelfTest, FourRowsScrollBetweenZeroAndTheLowestOffset) {
  writeDownloadedBooks(dataDir(), kDownloaded);
  writeSettings(dataDir(), {{"readedBooks", R"(["jpmch","dl1","dl2"])"}});
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  BookList* shelf = App::shelf();
  // Most recently read first, then the packaged books never read, in packaged order.
  EXPECT_EQ(app.shownIds(), (std::vector<std::string>{"dl2", "dl1", "tang300", "song100"}));
  EXPECT_EQ(shelf->currentBookItems()[0]->existMode, BookExistMode::Downloaded);
  EXPECT_FALSE(shelf->currentBookItems()[0]->cover.empty());

  const float lowest = 1060 - 380 * 4;
  app.host().drag(400, 1000, 400, 700, 0.3);
  EXPECT_NEAR(shelf->indexOffsetY(), -300, 1);
  app.host().drag(400, 1000, 400, 100, 0.3);
  EXPECT_FLOAT_EQ(shelf->indexOffsetY(), lowest);
  app.host().drag(400, 100, 400, 1100, 0.3);
  EXPECT_FLOAT_EQ(shelf->indexOffsetY(), 0);
  app.host().drag(400, 100, 400, 400, 0.3);
  EXPECT_FLOAT_EQ(shelf->indexOffsetY(), 0);
}

TEST_F(ShelfTest, ReadingABookPutsItFirstWhenTheShelfComesBack) {
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  ASSERT_EQ(app.shownIds(), (std::vector<std::string>{"tang300", "song100"}));
  app.tapCover(1);
  EXPECT_EQ(StaticData::lastBook, "song100");
  EXPECT_EQ(StaticData::bookName, "song100");
  ASSERT_TRUE(StaticData::bookItem);
  EXPECT_EQ(StaticData::bookItem->id, "song100");
  EXPECT_GT(StaticData::chapterCount, 0);
  ASSERT_TRUE(app.stepUntil([] { return App::shelf() && App::shelf()->loadingTask(); }, 60));
  ASSERT_TRUE(app.waitForReader());

  // The back key on the first page goes back to the shelf.
  app.host().key(KeyCode::Escape);
  ASSERT_TRUE(app.waitForShelf());
  EXPECT_EQ(App::store()->storeState(), BookStore::State::Books);
  EXPECT_EQ(StaticData::readedBooks, (std::vector<std::string>{"jpmch", "song100"}));
  EXPECT_EQ(app.shownIds(), (std::vector<std::string>{"song100", "tang300"}));
}

TEST_F(ShelfTest, AReadDownloadedBookWhoseArchiveIsGoneIsSkippedAndResumeOpensTheFirstPackagedBook) {
  writeDownloadedBooks(dataDir(), kDownloaded);
  writeSettings(dataDir(), {{"readedBooks", R"(["dl1","gone1"])"}});
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  EXPECT_EQ(StaticData::lastBook, "gone1");
  EXPECT_EQ(app.shownIds(), (std::vector<std::string>{"dl1", "tang300", "song100"}));

  app.tapResume();
  EXPECT_EQ(StaticData::bookName, "tang300");
  EXPECT_EQ(StaticData::lastBook, "gone1");
  ASSERT_TRUE(app.waitForReader());
}

TEST_F(ShelfTest, ResumeOpensTheLastBookReadAtItsStoredPosition) {
  writeDownloadedBooks(dataDir(), kDownloaded);
  writeSettings(dataDir(),
                {{"readedBooks", R"(["dl2","dl1"])"}, {"dl1", R"({"pageIndex":1,"chapterIndex":2})"}});
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  app.tapResume();
  EXPECT_EQ(StaticData::bookName, "dl1");
  EXPECT_EQ(StaticData::bookItem->existMode, BookExistMode::Downloaded);
  EXPECT_EQ(BookStore::chapterIndex, 2);
  EXPECT_EQ(BookStore::pageIndex, 1);
  EXPECT_EQ(StaticData::chapters.size(), 4u);
  // While the switch runs only the progress line is drawn.
  ASSERT_TRUE(app.stepUntil([] { return App::shelf() && App::shelf()->loadingTask(); }, 60));
  ASSERT_TRUE(app.waitForReader());
}

TEST_F(ShelfTest, HistoryFiltersPositionsAndOptionsSurviveARestart) {
  writeDownloadedBooks(dataDir(), {{.id = "dl1", .title = "甲本", .catalog = "小說"}});
  writeSettings(dataDir(), {{"readedBooks", R"(["dl1"])"}});
  {
    App& app = start();
    ASSERT_TRUE(app.waitForShelf());
    ASSERT_EQ(app.shownIds(), (std::vector<std::string>{"dl1", "tang300", "song100"}));
    // Deselect the packaged books' category on the filter page, close it (the selection is stored).
    app.tapCatalog();
    FiltersPage* page = App::shelf()->filtersPage();
    ASSERT_EQ(page->filterItems().size(), 2u);
    app.host().step();
    size_t poem = page->filterItems()[0].str == "小說" ? 1 : 0;
    const Rect r = page->filterItems()[poem].r;
    app.host().tap(r.x + r.width / 2, page->indexesRect().y + r.y + r.height / 2);
    EXPECT_EQ(StaticData::filters, std::vector<std::string>{"小說"});
    app.tapCatalog();
    EXPECT_EQ(app.shownIds(), std::vector<std::string>{"dl1"});

    // Read the book: the reader stores its position and options when it is left.
    app.tapCover(0);
    ASSERT_TRUE(app.waitForReader());
    app.host().key(KeyCode::Right);
    app.host().step(30);
    app.host().key(KeyCode::Escape);  // back one page
    app.host().step(30);
    app.host().key(KeyCode::Right);
    app.host().step(30);
    ASSERT_EQ(Runtime::find<AllPages>()->pageIndex() + Runtime::find<AllPages>()->chapterIndex(), 1);
    Runtime::find<AllPages>()->onFontSizeChanged(40);
    app.host().step(30);
  }
  // The reader stored the position of the book when the app quit.
  mApp.reset();
  SettingsStore::open(dataDir() + "/settings.json");
  const auto record = Json::parse(SettingsStore::getString("dl1"));
  SettingsStore::reset();
  ASSERT_TRUE(record && record->isObject());
  const int chapter = static_cast<int>(record->find("chapterIndex")->asNumber());
  const int page = static_cast<int>(record->find("pageIndex")->asNumber());
  EXPECT_EQ(chapter + page, 1);
  EXPECT_EQ(record->find("fontSize")->asNumber(), 40);

  App& again = start();
  ASSERT_TRUE(again.waitForShelf());
  EXPECT_EQ(StaticData::readedBooks, (std::vector<std::string>{"dl1"}));
  EXPECT_EQ(StaticData::filters, std::vector<std::string>{"小說"});
  EXPECT_EQ(again.shownIds(), std::vector<std::string>{"dl1"});
  again.tapResume();
  EXPECT_EQ(StaticData::bookName, "dl1");
  EXPECT_EQ(BookStore::chapterIndex, chapter);
  EXPECT_EQ(BookStore::pageIndex, page);
  EXPECT_EQ(StaticData::fontSize, 40);
}

std::string manyBooksHistory(const std::vector<BookSpec>& books) {
  std::string json = "[";
  for (const auto& b : books) json += (json.size() > 1 ? ",\"" : "\"") + b.id + "\"";
  return json + "]";
}

std::vector<BookSpec> manyBooks(int n) {
  std::vector<BookSpec> books;
  for (int i = 1; i <= n; ++i) books.push_back({.id = "many" + std::to_string(i), .catalog = "詩詞"});
  return books;
}

TEST_F(ShelfTest, AScrollThatStartsAndEndsOnACoverOpensNothing) {
  writeDownloadedBooks(dataDir(), kDownloaded);
  writeSettings(dataDir(), {{"readedBooks", R"(["jpmch","dl1","dl2"])"}});
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  const Vec2 c = App::coverCentre(0);
  // Up and back down again onto the same cover: the rows moved, then came back.
  app.host().press(c.x, c.y);
  app.host().step();
  for (const float dy : {-40.0f, -80.0f, -40.0f, 0.0f}) {
    app.host().moveTo(c.x, c.y + dy);
    app.host().step();
  }
  app.host().release(c.x, c.y);
  app.host().step(10);
  EXPECT_FALSE(App::shelf()->loadingTask());
  EXPECT_EQ(StaticData::lastBook, "dl2") << "unchanged";
  // A tap that wobbles a few pixels still opens the book.
  app.host().press(c.x, c.y);
  app.host().step();
  app.host().moveTo(c.x + 4, c.y - 5);
  app.host().step();
  app.host().release(c.x + 4, c.y - 5);
  app.host().step();
  EXPECT_EQ(StaticData::bookName, "dl2");
  EXPECT_TRUE(app.stepUntil([] { return !App::shelf() || App::shelf()->loadingTask(); }, 15));
}

TEST_F(ShelfTest, AReadingListThatIsBuiltAfterTheSwitchToTheDownloadableListIsNotShown) {
  const auto books = manyBooks(30);
  writeDownloadedBooks(dataDir(), books);
  writeSettings(dataDir(), {{"readedBooks", manyBooksHistory(books)}});
  BookList::buildFrameBudget = {};  // an entry a frame: longer than the bar takes to slide in
  App& app = start();
  ASSERT_TRUE(app.stepUntil(
      [] { return App::shelf() && App::shelf()->bottomBar()->state() == StoreBottomBar::State::Normal; }));
  ASSERT_TRUE(App::shelf()->listBuilding()) << "the reading list is still on its way";
  // No book server: the catalogue fails at once and no new list replaces the rows shown at the switch.
  app.tapHome();
  ASSERT_EQ(App::shelf()->listMode(), BookListMode::External);
  const std::vector<std::string> atSwitch = app.shownIds();
  app.host().stepSeconds(2);
  EXPECT_EQ(App::shelf()->listMode(), BookListMode::External);
  EXPECT_EQ(App::shelf()->bottomBar()->listMode(), StoreBottomBar::ListMode::NewBook);
  EXPECT_EQ(app.shownIds(), atSwitch) << "the rest of the reading list joined the rows";
  EXPECT_LT(atSwitch.size(), books.size());
  EXPECT_EQ(App::shelf()->backgroundText(), StaticData::localString("downloadfailedretry"));
}

TEST_F(ShelfTest, ResumeWhileTheHistoryLoadsOpensTheLastBookRead) {
  const auto books = manyBooks(30);
  writeDownloadedBooks(dataDir(), books);
  writeSettings(dataDir(), {{"readedBooks", manyBooksHistory(books)}, {"many30", R"({"chapterIndex":2})"}});
  BookList::buildFrameBudget = {};
  App& app = start();
  ASSERT_TRUE(app.stepUntil(
      [] { return App::shelf() && App::shelf()->bottomBar()->state() == StoreBottomBar::State::Normal; }));
  ASSERT_TRUE(App::shelf()->listBuilding());
  app.tapResume();
  EXPECT_EQ(StaticData::bookName, "many30");
  ASSERT_TRUE(StaticData::bookItem);
  EXPECT_EQ(StaticData::bookItem->existMode, BookExistMode::Downloaded);
  EXPECT_EQ(BookStore::chapterIndex, 2);
  ASSERT_TRUE(app.waitForReader());
  EXPECT_TRUE(Runtime::find<AllPages>()->loadingError().empty());
}

TEST_F(ShelfTest, AHugeIntroductionIsCutOnReadAndDrawsAsItsVisibleStart) {
  // A million characters of description, titles of thousands; the row shows a few lines of it.
  std::string huge;
  for (int i = 0; i < 100000; ++i) huge += "一二三四五六七八九十";
  std::string longTitle;
  for (int i = 0; i < 500; ++i) longTitle += "書名";
  const auto rowPixels = [&](const std::string& description) {
    writeDownloadedBooks(dataDir(), {{.id = "big", .title = longTitle, .description = description}});
    writeSettings(dataDir(), {{"readedBooks", R"(["big"])"}});
    App& app = start();
    EXPECT_TRUE(app.waitForShelf());
    app.host().step();
    const auto& e = App::shelf()->currentBookItems().at(0);
    EXPECT_EQ(e->id, "big");
    EXPECT_EQ(utf::toUtf32(e->description).size(), std::min<size_t>(utf::toUtf32(description).size(), 4000));
    EXPECT_EQ(utf::toUtf32(e->title).size(), 200u);
    std::vector<Color> px;
    const Rect c = App::shelf()->conentRect();
    for (int y = static_cast<int>(c.y); y < static_cast<int>(c.y + e->rect.height); ++y)
      for (int x = static_cast<int>(c.x); x < static_cast<int>(c.xMax()); ++x)
        px.push_back(app.host().canvas().pixel(x, y));
    mApp.reset();
    files::removeAll(dataDir());
    return px;
  };
  const auto whole = rowPixels(huge);
  const auto start = rowPixels(huge.substr(0, 3 * 600));
  ASSERT_EQ(whole.size(), start.size());
  EXPECT_TRUE(whole == start) << "the cut must not change what the row shows";
  EXPECT_NE(whole, rowPixels("短")) << "and the description is drawn";
}

TEST(ShelfRow, ACutDescriptionDrawsTheWholeTextsStartAndAnEllipsis) {
  GuiHost gui(800, 1280);
  std::string text;
  for (int i = 0; i < 300; ++i)
    text += (i % 7 == 3) ? "Latin words wrap at spaces \n" : "　　話說天下大勢，分久必合。";
  BookInfoItem item;
  item.existMode = BookExistMode::Internal;
  item.rect = {0, 0, 760, 342};
  item.description = text;
  const float coverWidth = 342.0f * 80 / 128, l = 44;
  const Rect desc{coverWidth + 10, 3 * l + 30, 760 - coverWidth - 10, 342 - 3 * l};
  const auto region = [&](int bottom) {
    gui.host().step();
    std::vector<Color> px;
    for (int y = static_cast<int>(desc.y); y < bottom; ++y)
      for (int x = static_cast<int>(desc.x); x < 760; ++x) px.push_back(gui.host().canvas().pixel(x, y));
    return px;
  };
  gui.setGui([&] { item.draw(0); });
  const auto drawn = region(342);
  const std::string shown = item.shownDescription(desc.width, desc.height);
  const std::string ellipsis = "\xE2\x80\xA6";
  ASSERT_GT(shown.size(), ellipsis.size());
  EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
  EXPECT_EQ(text.compare(0, shown.size() - ellipsis.size(), shown, 0, shown.size() - ellipsis.size()), 0)
      << "a start of the text";
  // The same as plain labels in the row's group: the start with its ellipsis, and the whole text.
  TextStyle st = item.style;
  st.fontSize = Rector::fontSize(24);
  st.wordWrap = true;
  st.alignment = TextAnchor::UpperLeft;
  st.normal.textColor = UIStyles::scheme.txtColor;
  const auto labelled = [&](const std::string& t, int bottom) {
    gui.setGui([&] {
      ImmediateGui::beginGroup(item.rect);
      ImmediateGui::label(desc, t, st);
      ImmediateGui::endGroup();
    });
    return region(bottom);
  };
  EXPECT_TRUE(drawn == labelled(shown, 342));
  // Above its last line the row shows what the whole text shows.
  const float line = st.calcHeight("M", 1e6f);
  const int lines = static_cast<int>(std::round(st.calcHeight(shown, desc.width) / line));
  ASSERT_GE(lines, 2);
  const int above = static_cast<int>(desc.y + line * static_cast<float>(lines - 1));
  gui.setGui([&] { item.draw(0); });
  const auto drawnAbove = region(above);
  EXPECT_TRUE(drawnAbove == labelled(text, above));
  EXPECT_NE(std::count(drawn.begin(), drawn.end(), drawn.front()), static_cast<long>(drawn.size()))
      << "text shows";
}

TEST_F(ShelfTest, WhatAnInterruptedDownloadLeftIsRemovedAtStart) {
  writeDownloadedBooks(dataDir(), kDownloaded);
  writeSettings(dataDir(), {{"readedBooks", R"(["dl1"])"}});
  const std::string books = dataDir() + "/books";
  const std::vector<std::string> leftovers = {
      books + "/temp/dl2.pw.tmp-download",
      books + "/temp/ex_books_intros.pw.tmp-123-0",
      books + "/external.tmp-77-1/external/aaa/intro.txt",
      books + "/external/bbb/md5.txt.tmp-5-2",
  };
  for (const auto& f : leftovers) {
    files::createDirectories(files::parentPath(f));
    files::writeText(f, "half");
  }
  files::writeText(books + "/external/bbb/intro.txt", "a;b;c;d");
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  for (const auto& f : leftovers) EXPECT_FALSE(files::exists(f)) << f;
  EXPECT_FALSE(files::exists(books + "/external.tmp-77-1"));
  EXPECT_TRUE(files::isFile(books + "/external/bbb/intro.txt"));
  EXPECT_TRUE(files::isFile(books + "/temp/dl1.pw"));
  EXPECT_TRUE(files::isFile(books + "/temp/dl2.pw"));
  EXPECT_EQ(app.shownIds().front(), "dl1");
}

}  // namespace
}  // namespace lantai::test

namespace lantai::test {
namespace {

TEST_F(ShelfTest, ALongShelfDecodesCoversNearTheViewAndOpensTheRowTapped) {
  const auto books = manyBooks(40);
  writeDownloadedBooks(dataDir(), books);
  writeSettings(dataDir(), {{"readedBooks", manyBooksHistory(books)}});
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  BookList* shelf = App::shelf();
  ASSERT_EQ(app.shownIds().size(), 42u);
  // At the top: covers for the rows in view and two beyond, none further down.
  const auto [top, topEnd] = shelf->rowsInView(BookList::kRowsBeyondScreen);
  EXPECT_EQ(top, 0u);
  EXPECT_EQ(shelf->coverCache().decodes(), topEnd);
  for (size_t k = topEnd; k < 42; ++k) EXPECT_TRUE(shelf->currentBookItems()[k]->cover.empty()) << k;
  // Dragged far down the list, a screen at a time: the rows in view show their covers.
  for (int i = 0; i < 6; ++i) {
    app.host().drag(400, 1100, 400, 100, 0.3);
    app.host().step(2);
    const auto [first, last] = shelf->rowsInView();
    for (size_t k = first; k < last; ++k)
      EXPECT_FALSE(shelf->currentBookItems()[k]->cover.empty()) << "row " << k << " in view";
    EXPECT_LE(shelf->coverCache().bytes(), shelf->coverCache().byteLimit());
  }
  app.host().step(90);  // the last flick's glide ends (a tap while the list glides only stops it)
  // Only the rows in view were drawn: the rows above have no button under the pointer, and a tap on a row
  // in view opens that row's book (the ids of the rows drawn do not depend on those culled).
  const auto [first, last] = shelf->rowsInView();
  ASSERT_GT(first, 10u);
  const size_t k = first + 1;
  const std::string id = shelf->currentBookItems()[k]->id;
  app.tapCover(k);
  app.host().step();
  EXPECT_EQ(StaticData::bookName, id);
}

TEST_F(ShelfTest, TheCoverCacheKeepsWithinItsByteLimitAndDecodesADroppedCoverAgain) {
  const auto books = manyBooks(12);
  writeDownloadedBooks(dataDir(), books);
  App& app = start();
  ASSERT_TRUE(app.waitForShelf());
  std::vector<BookInfoItemPtr> entries;
  for (const auto& b : books) {
    auto e = std::make_shared<BookInfoItem>();
    e->id = b.id;
    e->existMode = BookExistMode::Downloaded;
    e->pwPath = StaticData::booksTpPath + "/" + b.id + ".pw";
    entries.push_back(e);
  }
  // The fixture's covers are 16 x 24: room for three.
  const size_t one = 16 * 24 * 8;
  CoverCache cache(3 * one);
  const auto forever = std::chrono::steady_clock::time_point::max();
  for (size_t i = 0; i + 2 <= entries.size(); ++i) {
    ASSERT_TRUE(cache.want({entries[i], entries[i + 1]}, forever));
    EXPECT_FALSE(entries[i]->cover.empty());
    EXPECT_FALSE(entries[i + 1]->cover.empty());
    EXPECT_LE(cache.bytes(), cache.byteLimit());
    EXPECT_LE(cache.count(), 3u);
    size_t held = 0;
    for (const auto& e : entries) held += e->cover.byteSize();
    EXPECT_EQ(held, cache.bytes()) << "the cache counts what the entries hold";
  }
  EXPECT_TRUE(entries[0]->cover.empty()) << "wanted longest ago: dropped";
  const size_t decodes = cache.decodes();
  cache.want({entries[0]}, forever);
  EXPECT_FALSE(entries[0]->cover.empty());
  EXPECT_EQ(cache.decodes(), decodes + 1);
  // More wanted at once than the limit holds: all of them are kept, none of the others.
  ASSERT_TRUE(cache.want({entries[4], entries[5], entries[6], entries[7], entries[8]}, forever));
  for (size_t i = 4; i <= 8; ++i) EXPECT_FALSE(entries[i]->cover.empty()) << i;
  EXPECT_EQ(cache.count(), 5u);
  // A clock already past: one cover is decoded, the rest wait for a later call.
  CoverCache later(16 * one);
  EXPECT_FALSE(
      later.want({entries[9], entries[10], entries[11]}, std::chrono::steady_clock::time_point::min()));
  EXPECT_EQ(later.decodes(), 1u);
}

}  // namespace
}  // namespace lantai::test
