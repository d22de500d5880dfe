// Search in the book on the reading screen: every hit of the whole book in Traditional and Simplified
// forms, the list and its keys, the page of a hit with the hit marked (rows and columns) and the way back
// to the list, taps, and the queries that find nothing or are no query at all.
#include "base/AppConfig.h"
#include "base/Json.h"
#include "base/Log.h"
#include "base/Utf.h"
#include "platform/FontMetrics.h"
#include "platform/VerticalText.h"
#include "reader_fixture.h"

namespace lantai::test {
namespace {

const std::string kLiuBeiT = "\xE5\x8A\x89\xE5\x82\x99";  // 劉備
const std::string kLiuBeiS = "\xE5\x88\x98\xE5\xA4\x87";  // 刘备

// Chapter 0 has 劉備 on its first line, chapter 1 none, chapter 2 刘备 on a later page.
TestBook threeChapters() {
  TestBook b;
  b.chapters.push_back("\xE8\xA9\xB1\xE8\xAA\xAA" + kLiuBeiT + "\xE5\xAD\x97\xE7\x8E\x84\xE5\xBE\xB7\n" +
                       oneCharLines(5));  // 話說劉備字玄德
  b.chapters.push_back(oneCharLines(30));
  b.chapters.push_back(oneCharLines(40) + "\xE7\x8E\x84\xE5\xBE\xB7\xE5\x8D\xB3" + kLiuBeiS +
                       "\xE4\xB9\x9F\n" + oneCharLines(3));  // 玄德即刘备也
  return b;
}

// Pixels of the accent's blue over the page (the hit's mark; the page itself is grey on black).
int markedPixels(const Image& img, const Rect& r) {
  int n = 0;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) {
      const Color c = img.pixel(x, y);
      if (c.b - c.r > 0.12f) ++n;
    }
  return n;
}

class Search : public ReaderScreenTest {
 protected:
  SearchPage& page() { return reader().searchPage(); }
  void waitForSearch() {
    ASSERT_TRUE(runUntil([this] { return page().search() && page().search()->done(); }, 300));
  }
  // The screen rectangle of characters [from, from + n) of line `line` of the page shown, set in rows.
  Rect charsInRow(int line, int from, int n) {
    const Paginator& p = reader().paginator();
    const float a = static_cast<float>(
        FontMetrics::advance(p.pageStyle().effectiveFont(), U'\u4E00', p.pageStyle().fontSize));
    const Rect& area = p.pageRect();
    const float x = area.x + (area.width - p.pageWidth()) / 2 + a * static_cast<float>(from);
    return {x, area.y + p.lineHeight() * static_cast<float>(line), a * static_cast<float>(n), p.lineHeight()};
  }
  // The line of the page shown that holds text.
  int lineWith(const std::string& text) {
    const auto& chp = reader().chapters()[static_cast<size_t>(reader().chapterIndex())];
    const auto& lines = chp.pages[static_cast<size_t>(reader().pageIndex())].lines;
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].str.find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(Search, FindsEveryHitInBothFormsAndOpensItsPageWithTheHitMarked) {
  boot(800, 1280);
  open(threeChapters(), 1, 0);
  Log::Capture log;
  host->runScript("key ctrl+f\ntype " + kLiuBeiT + "\nkey enter\n");
  ASSERT_TRUE(page().visible());
  waitForSearch();
  EXPECT_TRUE(log.contains("search \"" + kLiuBeiT + "\": 2 hits in 2 chapters"));
  ASSERT_EQ(page().rowCount(), 2);
  EXPECT_EQ(page().search()->hits()[0].chapter, 0);
  EXPECT_EQ(page().search()->hits()[1].chapter, 2);
  EXPECT_EQ(page().rowContext(0).match, kLiuBeiT);
  EXPECT_EQ(page().rowContext(1).match, kLiuBeiS) << "the Simplified form, as the text has it";
  EXPECT_EQ(page().rowContext(1).before, "\xE7\x8E\x84\xE5\xBE\xB7\xE5\x8D\xB3");
  EXPECT_NE(page().summary().find("2"), std::string::npos);

  // Down twice selects the second hit (and no further); Enter opens its page.
  host->runScript("key down\nkey down\nkey down\n");
  EXPECT_EQ(page().selected(), 1);
  host->runScript("key enter\n");
  settle();
  host->step();
  EXPECT_FALSE(page().visible());
  EXPECT_EQ(reader().chapterIndex(), 2);
  EXPECT_GT(reader().pageIndex(), 0);
  const int line = lineWith(kLiuBeiS);
  ASSERT_GE(line, 0) << "the page shown holds the hit";
  // 玄德即刘备也: characters 3 and 4 are marked, the ones before and after are not.
  EXPECT_GT(markedPixels(host->canvas(), charsInRow(line, 3, 2)), 100);
  EXPECT_EQ(markedPixels(host->canvas(), charsInRow(line, 0, 3)), 0);
  EXPECT_EQ(markedPixels(host->canvas(), charsInRow(line, 5, 1)), 0);

  // The way back: the back key shows the list as it was left; back again closes it, on the same page.
  ASSERT_TRUE(reader().backToResultsShown());
  const int hitPage = reader().pageIndex();
  host->key(KeyCode::Escape);
  EXPECT_TRUE(page().visible());
  EXPECT_EQ(page().rowCount(), 2);
  EXPECT_EQ(page().selected(), 1);
  host->key(KeyCode::Escape);
  EXPECT_FALSE(page().visible());
  EXPECT_EQ(reader().pageIndex(), hitPage);
  // Its button does the same; once the page is turned away from the hit it is gone, and back turns back.
  host->step();
  tapRect(reader().backToResultsRect());
  EXPECT_TRUE(page().visible());
  host->key(KeyCode::Escape);
  reader().prevPage();
  settle();
  EXPECT_FALSE(reader().backToResultsShown());
  host->key(KeyCode::Escape);
  EXPECT_EQ(reader().pageIndex(), hitPage - 2);
  EXPECT_FALSE(page().visible());
}

TEST_F(Search, MarksTheHitInColumnsAndOnASimplifiedDevice) {
  boot(800, 1280);
  Runtime::setDeviceLanguage("ChineseSimplified");
  StaticData::loadCharTable();
  AppConfig::set("verticalText", "1");
  open(threeChapters(), 0, 0);
  AppConfig::set("verticalText", "0");
  ASSERT_TRUE(reader().paginator().options().verticalText);
  // The text is shown in Simplified characters; the Traditional query finds both.
  host->runScript("key ctrl+f\ntype " + kLiuBeiT + "\nkey enter\n");
  waitForSearch();
  ASSERT_EQ(page().rowCount(), 2);
  EXPECT_EQ(page().rowContext(0).match, kLiuBeiS);
  page().choose(0);
  settle();
  host->step();
  EXPECT_EQ(reader().chapterIndex(), 0);
  // The first column, at the right of the text area: 话说刘备, characters 2 and 3 down it are marked.
  const Paginator& p = reader().paginator();
  const Rect& area = p.pageRect();
  const float right = area.x + (area.width + p.pageWidth()) / 2;
  const float a = static_cast<float>(
      VerticalText::advance(p.pageStyle().effectiveFont(), U'\u4E00', p.pageStyle().fontSize));
  const Rect column{right - p.lineHeight(), area.y, p.lineHeight(), area.height};
  EXPECT_GT(markedPixels(host->canvas(), {column.x, area.y + 2 * a, column.width, 2 * a}), 100);
  EXPECT_EQ(markedPixels(host->canvas(), {column.x, area.y + 4 * a, column.width, area.height - 4 * a}), 0);
  EXPECT_EQ(markedPixels(host->canvas(), {area.x, area.y, column.x - area.x, area.height}), 0);
  Runtime::setDeviceLanguage("English");
}

TEST_F(Search, AHitInAChapterTitleOpensTheChapterWithTheTitleMarked) {
  boot(800, 1280);
  TestBook b = threeChapters();
  // The novel's heading is in its chapter list only (三顧草廬), as the importer leaves it; the query in
  // Simplified (三顾草庐).
  b.titles = {"\xE7\xAC\xAC\xE4\xB8\x80\xE5\x9B\x9E",
              "\xE7\xAC\xAC\xE4\xBA\x8C\xE5\x9B\x9E "
              "\xE4\xB8\x89\xE9\xA1\xA7\xE8\x8D\x89\xE5\xBB\xAC",
              "\xE7\xAC\xAC\xE4\xB8\x89\xE5\x9B\x9E"};
  open(b, 2, 1);
  host->runScript("key ctrl+f\ntype \xE4\xB8\x89\xE9\xA1\xBE\xE8\x8D\x89\xE5\xBA\x90\nkey enter\n");
  waitForSearch();
  ASSERT_EQ(page().rowCount(), 1);
  EXPECT_TRUE(page().search()->hits()[0].inTitle);
  EXPECT_EQ(page().rowContext(0).match, "\xE4\xB8\x89\xE9\xA1\xA7\xE8\x8D\x89\xE5\xBB\xAC");
  host->runScript("key down\nkey enter\n");
  settle();
  host->step();
  EXPECT_EQ(reader().chapterIndex(), 1);
  EXPECT_EQ(reader().pageIndex(), 0);
  EXPECT_TRUE(reader().backToResultsShown());
  // The title line: 第二回 is not marked, 三顧草廬 after it is.
  const Rect& t = reader().titleRect();
  const float a = static_cast<float>(reader().titleStyle().effectiveFontSize());
  EXPECT_EQ(markedPixels(host->canvas(), {t.x, t.y, 3 * a, t.height}), 0);
  EXPECT_GT(markedPixels(host->canvas(), {t.x + 3.6f * a, t.y, 4 * a, t.height}), 50);
}

TEST_F(Search, TapsSearchScrollAndChoose) {
  boot(800, 1280);
  TestBook b;
  // Forty hits, one a chapter: more rows than the list shows.
  for (int i = 0; i < 40; ++i) b.chapters.push_back(oneCharLines(3) + kLiuBeiT + "\n");
  open(b, 0, 0);
  // The bar's search button opens the page; its entry takes what is typed, the page's button searches.
  showBar();
  tapRect(bar().mBarSearchRect);
  ASSERT_TRUE(page().visible());
  EXPECT_FALSE(bar().visible());
  host->type(kLiuBeiS);
  EXPECT_EQ(page().query(), kLiuBeiS);
  tapRect(page().mSearchButtonRect);
  waitForSearch();
  ASSERT_EQ(page().rowCount(), 40);
  // A drag scrolls without choosing; a tap chooses the row under it.
  host->drag(400, 1000, 400, 300, 0.3);
  EXPECT_LT(page().mList.offset, 0);
  EXPECT_TRUE(page().visible());
  // Flicked, the list glides on after the finger lifts, then stops; a press meanwhile would only stop it.
  const float released = page().mList.offset;
  host->step(5);
  EXPECT_LT(page().mList.offset, released);
  host->step(90);
  const float stopped = page().mList.offset;
  host->step(5);
  EXPECT_EQ(page().mList.offset, stopped);
  const int row = page().mList.visible().first + 1;
  host->tap(300, page().mList.rowRect(row).center().y);
  EXPECT_FALSE(page().visible());
  EXPECT_EQ(reader().chapterIndex(), row);
  settle();
  // Reopened from the bar: the same list, at the same place.
  showBar();
  tapRect(bar().mBarSearchRect);
  EXPECT_EQ(page().rowCount(), 40);
  EXPECT_EQ(page().query(), kLiuBeiS);
  // Ctrl+F: a fresh, empty entry.
  host->key(KeyCode::Escape);
  host->key(KeyCode::CtrlF);
  EXPECT_TRUE(page().query().empty());
  EXPECT_EQ(page().rowCount(), 0);
}

TEST_F(Search, TextAndEnterInOneFrameSearchTheTextAsTyped) {
  boot(800, 1280);
  open(threeChapters(), 0, 0);
  host->key(KeyCode::CtrlF);
  // An input method's composition, its result in place of it, and Enter, all before the next frame.
  host->queue({InputEvent::Kind::Text, {}, KeyCode::None, 0, "liu", true});
  host->queue({InputEvent::Kind::Text, {}, KeyCode::None, 0, kLiuBeiS, true});
  host->queue({InputEvent::Kind::KeyDown, {}, KeyCode::Enter});
  host->queue({InputEvent::Kind::KeyUp, {}, KeyCode::Enter});
  host->step();
  ASSERT_NE(page().search(), nullptr);
  EXPECT_EQ(page().search()->query(), kLiuBeiS);
  waitForSearch();
  EXPECT_EQ(page().rowCount(), 2);
}

TEST_F(Search, NothingFoundEmptyLongAndSymbolQueries) {
  boot(800, 1280);
  TestBook b;
  b.chapters = {"\xE4\xBD\x95\xE4\xB9\x9F!?\n" + oneCharLines(3), oneCharLines(20)};  // 何也!?
  open(b, 0, 0);
  host->key(KeyCode::CtrlF);
  struct Case {
    std::string typed;
    std::string logged;  // empty: no search at all
    int64_t hits;
  } cases[] = {
      {"", "", 0},
      {"   ", "", 0},
      {"\xE4\xB8\x8D\xE5\xAD\x98\xE5\x9C\xA8",
       "search \"\xE4\xB8\x8D\xE5\xAD\x98\xE5\x9C\xA8\": 0 hits in 0 chapters", 0},  // 不存在
      {"\xEF\xBC\x81\xEF\xBC\x9F", "search \"\xEF\xBC\x81\xEF\xBC\x9F\": 1 hits in 1 chapters", 1},  // ！？
      {"a\"b{0}", "search \"a\"b{0}\": 0 hits in 0 chapters", 0},
  };
  for (const Case& c : cases) {
    Log::Capture log;
    page().query() = c.typed;
    host->key(KeyCode::Enter);
    runUntil([this] { return page().search() && page().search()->done(); }, 60);
    host->step();
    if (c.logged.empty()) {
      EXPECT_EQ(page().search(), nullptr) << "an empty query does nothing";
      EXPECT_FALSE(log.containsSubstring("search \"")) << c.typed;
      continue;
    }
    EXPECT_TRUE(log.contains(c.logged)) << c.typed;
    EXPECT_EQ(page().search()->hitCount(), c.hits);
    if (c.hits == 0) {
      EXPECT_NE(page().summary().find(StaticData::localString("searchnone").substr(0, 6)), std::string::npos);
    }
  }

  // A query of 10 000 characters, pasted whole: searched, found nowhere, and the entry shows its end.
  std::string longQuery;
  for (int i = 0; i < 10000; ++i) longQuery += "\xE4\xB8\x80";  // 一
  Log::Capture log;
  host->runScript("key ctrl+f\n");
  host->queue({InputEvent::Kind::Text, {}, KeyCode::None, 0, longQuery + longQuery, false});
  host->step();
  EXPECT_EQ(utf::toUtf32(page().query()).size(), SearchPage::kMaxQuery) << "the entry takes 10 000 at most";
  host->key(KeyCode::Enter);
  runUntil([this] { return page().search() && page().search()->done(); }, 60);
  EXPECT_EQ(page().search()->hitCount(), 0);
  EXPECT_TRUE(log.containsSubstring(": 0 hits in 0 chapters"));
  // Backspace takes one character off the end.
  host->key(KeyCode::Backspace);
  EXPECT_EQ(utf::toUtf32(page().query()).size(), SearchPage::kMaxQuery - 1);
}

}  // namespace
}  // namespace lantai::test
