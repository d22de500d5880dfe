// Opening, moving through and leaving a book on the reading screen.
#include "reader_fixture.h"

#include "base/Json.h"
#include "base/Log.h"

namespace lantai::test {
namespace {

// At 800 x 1280 the page font is 32 px: L = 64, n = floor(1100 / 64) = 17 lines a page (16 on the first
// page of a chapter paginated in one call).
constexpr int kLines = 17;

using Navigation = ReaderScreenTest;

TEST_F(Navigation, OpensAtTheHandedOverPositionWithItsPageNumber) {
  boot(800, 1280);
  open(bookOf({kLines * 12, kLines * 3}), 0, 4);
  AllPages& r = reader();
  EXPECT_EQ(r.chapters().size(), 2u);
  EXPECT_EQ(r.chapterIndex(), 0);
  EXPECT_EQ(r.pageIndex(), 4);
  EXPECT_EQ(r.chapters()[0].pages.size(), 12u);
  EXPECT_FALSE(r.chapters()[0].dirty);
  EXPECT_TRUE(r.chapters()[1].dirty) << "only the chapter shown is paginated";
  EXPECT_EQ(r.indexText(), "5/12");
  EXPECT_EQ(r.titleText(),
            "\xE7\xAC\xAC"
            "1\xE5\x9B\x9E");
}

TEST_F(Navigation, SavedPositionsOutsideTheBookAreBroughtBack) {
  boot(800, 1280);
  std::vector<int> chapters(100, kLines * 5);
  open(bookOf(chapters), 120, 3);
  EXPECT_EQ(reader().chapterIndex(), 99);
  EXPECT_EQ(reader().pageIndex(), 3);
  host.reset();

  boot(800, 1280);
  open(bookOf({kLines * 12}), 0, 40);
  EXPECT_EQ(reader().pageIndex(), 11);
  EXPECT_EQ(reader().indexText(), "12/12");
}

TEST_F(Navigation, PagesAndChaptersTurnAcrossTheirEnds) {
  boot(800, 1280);
  // Chapter 1 will be paginated in one call: 16 + 17 + 17 lines = 3 pages.
  open(bookOf({kLines * 2, 16 + kLines * 2, kLines}), 0, 1);
  AllPages& r = reader();
  r.nextPage();  // last page of chapter 0: into chapter 1, paginated now
  EXPECT_EQ(r.chapterIndex(), 1);
  EXPECT_EQ(r.pageIndex(), 0);
  EXPECT_FALSE(r.chapters()[1].dirty);
  EXPECT_EQ(r.chapters()[1].pages.size(), 3u);
  EXPECT_EQ(r.indexText(), "1/3");
  EXPECT_EQ(r.lastChapterIndex(), 0) << "the effect slides the page that was shown";
  EXPECT_EQ(r.lastPageIndex(), 1);
  settle();
  r.prevPage();  // page 0: back to the last page of chapter 0
  EXPECT_EQ(r.chapterIndex(), 0);
  EXPECT_EQ(r.pageIndex(), 1);
  settle();
  r.prevPage();
  settle();
  r.prevPage();  // first page of the book: nothing happens
  EXPECT_EQ(r.chapterIndex(), 0);
  EXPECT_EQ(r.pageIndex(), 0);
  EXPECT_EQ(r.turnPageEfxState(), AllPages::TurnPageEfxState::None);
}

TEST_F(Navigation, LastPageOfTheBookStaysPut) {
  boot(800, 1280);
  open(bookOf({kLines, kLines * 2}), 1, 1);
  reader().nextPage();
  EXPECT_EQ(reader().chapterIndex(), 1);
  EXPECT_EQ(reader().pageIndex(), 1);
  EXPECT_EQ(reader().turnPageEfxState(), AllPages::TurnPageEfxState::None);
}

TEST_F(Navigation, TouchZonesAndDeadBands) {
  for (auto [width, height] : {std::pair{800, 1280}, std::pair{1080, 2340}}) {
    SCOPED_TRACE(width);
    boot(width, height);
    // 1080 x 2340: font 58, L = 116, n = floor(2010.9375 / 116) = 17 as well.
    open(bookOf({kLines * 10}), 0, 5);
    AllPages& r = reader();
    struct Zone {
      float x, y;  // fractions of the screen, pointer convention (y up)
      int pageAfter;
      bool barAfter;
    };
    const Zone zones[] = {
        {0.5f, 0.8f, 5, true},   // upper half shows the bar
        {0.5f, 0.8f, 5, false},  // and hides it
        {0.5f, 0.2f, 5, true},   // middle of the lower half toggles it too
        {0.5f, 0.2f, 5, false},
        {0.1f, 0.8f, 5, true},  // left quarter of the upper half: the bar, not a page
        {0.1f, 0.8f, 5, false},
        {0.1f, 0.2f, 4, false},   // left quarter of the lower half: back a page
        {0.9f, 0.2f, 5, false},   // right quarter: forward
        {0.27f, 0.2f, 5, false},  // dead band between 0.25 w and 0.3 w
        {0.72f, 0.2f, 5, false},  // dead band between 0.7 w and 0.75 w
    };
    for (const Zone& z : zones) {
      SCOPED_TRACE(testing::Message() << z.x << ", " << z.y);
      tapPointer(z.x * w, z.y * h);
      EXPECT_EQ(r.pageIndex(), z.pageAfter);
      EXPECT_EQ(bar().visible(), z.barAfter);
      settle();
      runUntil([this] { return bar().mState == BottomBar::State::Normal; }, 90);
    }
    host.reset();
  }
}

TEST_F(Navigation, TapWhileTheEffectRunsIsIgnoredButAChosenChapterIsNot) {
  boot(800, 1280);
  open(bookOf({kLines * 5, kLines * 5}), 0, 0);
  AllPages& r = reader();
  tapPointer(0.9f * w, 0.2f * h);
  ASSERT_NE(r.turnPageEfxState(), AllPages::TurnPageEfxState::None);
  tapPointer(0.9f * w, 0.2f * h);
  EXPECT_EQ(r.pageIndex(), 1);
  r.onChapterIndexClicked(1);
  EXPECT_EQ(r.chapterIndex(), 1);
  EXPECT_EQ(r.pageIndex(), 0);
  EXPECT_EQ(r.turnPageEfxOffset(), 0) << "the jump restarts the effect";
  EXPECT_EQ(r.lastChapterIndex(), 0);
  EXPECT_EQ(r.lastPageIndex(), 1);
}

TEST_F(Navigation, EffectEndsOnThePassThatPassesTheScreenWidth) {
  for (auto [width, height] : {std::pair{800, 1280}, std::pair{1080, 2340}}) {
    SCOPED_TRACE(width);
    boot(width, height);
    open(bookOf({kLines * 5}), 0, 0);
    AllPages& r = reader();
    r.nextPage();  // started outside a frame: from here every frame has two passes
    int frames = 0;
    std::vector<float> offsets;
    while (r.turnPageEfxState() != AllPages::TurnPageEfxState::None && frames < 100) {
      host->step();
      ++frames;
      offsets.push_back(r.turnPageEfxOffset());
    }
    const int passes = width / 30 + 1;  // the first multiple of 30 above the width
    EXPECT_EQ(r.turnPageEfxOffset(), 30.0f * passes);
    EXPECT_EQ(frames, (passes + 1) / 2);
    for (size_t i = 0; i + 1 < offsets.size(); ++i) EXPECT_EQ(offsets[i], 60.0f * (i + 1));
    host.reset();
  }
}

TEST_F(Navigation, TheTurningPageSlidesInTheDirectionOfTheTurn) {
  boot(800, 1280);
  StaticData::scheme = 3;  // sepia page, black text
  UIStyles::LoadUISchemes();
  open(bookOf({kLines * 5}), 0, 1);
  AllPages& r = reader();
  auto textInColumns = [this](int x0, int x1) {
    int n = 0;
    const Image& img = host->canvas();
    for (int y = 60; y < 1160; y += 2)
      for (int x = x0; x < x1; ++x)
        if (img.pixel(x, y).r < 0.3f) ++n;
    return n;
  };
  // Lines start at the left edge of the page; while the old page slides left, its text leaves the left
  // columns and the new page's text is hidden under its background to the right of it.
  r.nextPage();
  host->step(3);  // six passes: offset 180
  EXPECT_EQ(r.turnPageEfxOffset(), 180);
  EXPECT_EQ(textInColumns(20, 300), 0) << "the old page has moved off the left columns";
  settle();
  host->step();
  EXPECT_GT(textInColumns(20, 300), 0);
  r.prevPage();
  host->step(3);
  EXPECT_GT(textInColumns(150, 400), 0) << "the old page slides right";
  EXPECT_GT(textInColumns(20, 150), 0) << "and the new one comes in from the left edge";
  StaticData::scheme = 0;
}

TEST_F(Navigation, BackKeyGoesBackAPageThenLeavesForTheShelf) {
  boot(800, 1280);
  open(bookOf({kLines * 5}), 0, 3);
  AllPages& r = reader();
  StaticData::storeSate = BookStore::State::Cover;
  host->key(KeyCode::Escape);
  EXPECT_EQ(r.pageIndex(), 2);
  settle();

  showBar();
  host->key(KeyCode::Escape);
  EXPECT_FALSE(bar().visible()) << "with the bar shown the back key only hides it";
  EXPECT_EQ(r.pageIndex(), 2);
  EXPECT_EQ(SettingsStore::getString("readedBooks"), R"(["jpmch","testbook"])") << "and saves";

  r.showPage(0);
  host->key(KeyCode::Escape);
  EXPECT_EQ(StaticData::storeSate, BookStore::State::Books);
  EXPECT_EQ(r.loadingProgress(), 18);
  ASSERT_TRUE(runUntil([] { return Runtime::currentScreen() == "BookStore"; }, 30));
  EXPECT_EQ(SettingsStore::getString("testbook").find("\"pageIndex\":0") != std::string::npos, true);
}

TEST_F(Navigation, DesktopKeysTurnPages) {
  boot(800, 1280);
  open(bookOf({kLines * 5}), 0, 2);
  host->key(KeyCode::Right);
  EXPECT_EQ(reader().pageIndex(), 3);
  settle();
  host->key(KeyCode::PageUp);
  EXPECT_EQ(reader().pageIndex(), 2);
}

TEST_F(Navigation, RepaginationKeepsTheFirstCharacterOfThePage) {
  boot(800, 1280);
  // 169 one-character lines: 10 pages when opened (17 a page).
  open(bookOf({169}), 0, 9);
  AllPages& r = reader();
  ASSERT_EQ(r.chapters()[0].pages.size(), 10u);
  const size_t first = Paginator::pageByteBegin(r.chapters()[0].pages, 9);
  EXPECT_EQ(first, 153u * 4) << "line 153 (each line is 3 bytes and a line feed)";
  auto holds = [&](size_t offset) {
    const AllPages::Chapter& c = r.chapters()[0];
    const int p = r.pageIndex();
    return Paginator::pageByteBegin(c.pages, p) <= offset &&
           (p + 1 >= static_cast<int>(c.pages.size()) || Paginator::pageByteBegin(c.pages, p + 1) > offset);
  };
  r.onFontSizeChanged(20.7f);  // L = 40: 26 lines on the first page, 27 on the others, 7 pages
  EXPECT_EQ(r.paginator().pageStyle().fontSize, 20);
  EXPECT_EQ(StaticData::fontSize, 20);
  EXPECT_EQ(r.chapters()[0].pages.size(), 7u);
  EXPECT_EQ(r.pageIndex(), 5) << "lines 134 to 160";
  EXPECT_TRUE(holds(first));
  EXPECT_EQ(r.indexText(), "6/7");
  r.onFontSizeChanged(32);
  EXPECT_EQ(r.chapters()[0].pages.size(), 10u);
  EXPECT_EQ(r.pageIndex(), 9) << "not moved since: the page it was read at, not the one that holds line 134";
  // Side space and line space keep it too.
  for (auto change :
       {+[](AllPages& a) { a.onSideSpaceChanged(40); }, +[](AllPages& a) { a.onLineSpaceChanged(-0.5f); },
        +[](AllPages& a) { a.onLineSpaceChanged(1); }, +[](AllPages& a) { a.onLineSpaceChanged(0); }}) {
    change(r);
    EXPECT_TRUE(holds(first)) << r.pageIndex();
  }

  // A drag of the font slider repaginates at every size it passes: the place does not creep back.
  for (int s = 31; s >= 14; --s) r.onFontSizeChanged(static_cast<float>(s));
  EXPECT_TRUE(holds(first)) << r.pageIndex();
  for (int s = 15; s <= 32; ++s) r.onFontSizeChanged(static_cast<float>(s));
  EXPECT_EQ(r.pageIndex(), 9);

  // Once the reader moves, the page moved to is the one kept.
  r.prevPage();
  settle();
  ASSERT_EQ(r.pageIndex(), 8);
  const size_t turned = Paginator::pageByteBegin(r.chapters()[0].pages, 8);
  r.onFontSizeChanged(20);
  EXPECT_TRUE(holds(turned)) << r.pageIndex();
}

TEST_F(Navigation, CharacterOffsetIsStoredAndWinsOverThePageIndex) {
  boot(800, 1280);
  open(bookOf({169}), 0, 9);
  reader().onFontSizeChanged(20);  // page 5 (lines 135 to 161) holds the first character of page 9
  ASSERT_EQ(reader().pageIndex(), 5);
  reader().saveConfig();
  const std::optional<Json> record = Json::parse(SettingsStore::getString("testbook"));
  ASSERT_TRUE(record && record->find("charOffset"));
  EXPECT_EQ(record->find("charOffset")->asNumber(), 135 * 2)
      << "code points: each line is 一 and a line feed";

  // Reopened at size 32 with the record as the shelf hands it over: the page that holds it.
  ScreenSwitch::load("BookStore");
  ASSERT_TRUE(runUntil([] { return Runtime::currentScreen() == "BookStore"; }, 30));
  StaticData::loadBookConfig();
  StaticData::fontSize = 32;
  BookStore::pageIndex = StaticData::pageIndex;
  BookStore::chapterIndex = StaticData::chapterIndex;
  BookStore::charOffset = StaticData::charOffset;
  ScreenSwitch::load("Book");
  ASSERT_TRUE(
      runUntil([this] { return Runtime::find<AllPages>() && reader().loadingProgress() >= 100; }, 400));
  EXPECT_EQ(reader().pageIndex(), 7) << "17 lines a page: line 135 is on page 7, not the stored page 5";

  // A record without the offset (an older file) opens at its page index.
  ScreenSwitch::load("BookStore");
  ASSERT_TRUE(runUntil([] { return Runtime::currentScreen() == "BookStore"; }, 30));
  SettingsStore::setString("testbook", R"({"pageIndex":4,"chapterIndex":0,"fontSize":32})");
  StaticData::loadBookConfig();
  BookStore::pageIndex = StaticData::pageIndex;
  BookStore::chapterIndex = StaticData::chapterIndex;
  BookStore::charOffset = StaticData::charOffset;
  ScreenSwitch::load("Book");
  ASSERT_TRUE(
      runUntil([this] { return Runtime::find<AllPages>() && reader().loadingProgress() >= 100; }, 400));
  EXPECT_EQ(reader().pageIndex(), 4);
}

TEST_F(Navigation, OptionChangesDirtyEveryOtherChapter) {
  boot(1600, 1280);  // x scale 2
  open(bookOf({kLines * 3, kLines * 3}), 0, 0);
  AllPages& r = reader();
  const float full = r.paginator().pageRect().width;
  r.onSideSpaceChanged(50);
  EXPECT_EQ(r.paginator().pageWidth(), full - 100);
  EXPECT_TRUE(r.chapters()[1].dirty);
  EXPECT_FALSE(r.chapters()[0].dirty);
  r.onLineSpaceChanged(-1);
  EXPECT_EQ(r.paginator().lineSpaceFactor(), 1);
  EXPECT_EQ(r.chapters()[0].pages.size(), 2u) << "L = 32: 33 lines on a later page, 32 on the first";
}

TEST_F(Navigation, SideAndLineSpacePersistWithTheBook) {
  boot(800, 1280);
  open(bookOf({kLines * 3}), 0, 0);
  bar().mSideSpaceBar.curValue = 40;
  reader().onSideSpaceChanged(40);
  bar().mLineSpaceBar.curValue = 0.5f;
  reader().onLineSpaceChanged(0.5f);
  host->key(KeyCode::Escape);  // first page: leaves, saving
  ASSERT_TRUE(runUntil([] { return Runtime::currentScreen() == "BookStore"; }, 30));
  const std::string record = SettingsStore::getString("testbook");
  EXPECT_NE(record.find("\"sideSpace\":40"), std::string::npos) << record;
  EXPECT_NE(record.find("\"lineSpace\":0.5"), std::string::npos) << record;

  open(bookOf({kLines * 3}), 0, 0);
  EXPECT_EQ(reader().paginator().pageWidth(), reader().paginator().pageRect().width - 40);
  EXPECT_EQ(reader().paginator().lineSpaceFactor(), 2.5f);
  EXPECT_EQ(bar().mSideSpaceBar.curValue, 40);
  EXPECT_EQ(bar().mLineSpaceBar.curValue, 0.5f);
}

TEST_F(Navigation, BookThatCannotBeReadSaysSoAndGoesBackToTheShelf) {
  struct Case {
    const char* name;
    TestBook book;
  };
  TestBook noChapters;
  TestBook unreadable = bookOf({3, 3});
  unreadable.chapters[0] = StaticData::encryptMark + "%%% not Base64 %%%";
  for (const Case& c :
       {Case{"no chapters", noChapters}, Case{"the chapter opened does not decipher", unreadable}}) {
    SCOPED_TRACE(c.name);
    boot(800, 1280);
    Log::Capture log;
    open(c.book, 0, 0, false);
    host->step(3);
    EXPECT_LT(reader().loadingProgress(), 100);
    EXPECT_FALSE(reader().loadingError().empty());
    EXPECT_EQ(Runtime::currentScreen(), "Book");
    bool logged = false;
    for (const auto& line : log.lines())
      logged |= line.level == Log::Level::Error && line.text.find("testbook") != std::string::npos;
    EXPECT_TRUE(logged);
    host->step(70);  // two seconds and the switch
    EXPECT_EQ(Runtime::currentScreen(), "BookStore");
    host.reset();
  }
}

TEST_F(Navigation, MissingChapterFilesShowANoticeAndTheBookOpens) {
  boot(800, 1280);
  TestBook book = bookOf({kLines * 2, kLines * 2, kLines * 2});
  book.missingChapters = {1, 2};
  Log::Capture log;
  open(book, 1, 0);
  AllPages& r = reader();
  ASSERT_EQ(r.loadingProgress(), 100);
  ASSERT_EQ(r.chapters().size(), 3u);
  ASSERT_EQ(r.chapters()[1].pages.size(), 1u);
  ASSERT_EQ(r.chapters()[1].pages[0].lines.size(), 1u) << "one line in place of the text";
  const std::string notice = r.chapters()[1].pages[0].lines[0].str;
  EXPECT_FALSE(notice.empty());
  EXPECT_EQ(r.titleText(), StaticData::chineseSimplifiedString("\xE7\xAC\xAC"
                                                               "2\xE5\x9B\x9E"));
  int logged = 0;
  for (const auto& line : log.lines())
    if (line.level == Log::Level::Error && line.text.find("testbook chapter ") != std::string::npos &&
        line.text.find("page_") != std::string::npos)
      ++logged;
  EXPECT_EQ(logged, 2) << "each missing chapter, once";

  // The rest of the book reads as before, and the other missing chapter shows the same notice.
  tapPointer(0.1f * w, 0.2f * h);
  EXPECT_EQ(r.chapterIndex(), 0);
  EXPECT_EQ(r.pageIndex(), static_cast<int>(r.chapters()[0].pages.size()) - 1);
  settle();
  r.onChapterIndexClicked(2);
  EXPECT_EQ(r.chapters()[2].pages[0].lines[0].str, notice);
}

TEST_F(Navigation, AChapterThatDoesNotDecipherBehindThePageShowsTheNotice) {
  boot(800, 1280);
  TestBook book = bookOf({kLines * 2, kLines * 2});
  book.chapters[1] = StaticData::encryptMark + "%%% not Base64 %%%";
  Log::Capture log;
  open(book, 0, 0);
  AllPages& r = reader();
  ASSERT_EQ(r.loadingProgress(), 100);
  r.onChapterIndexClicked(1);
  ASSERT_EQ(r.chapters()[1].pages.size(), 1u);
  EXPECT_EQ(r.chapters()[1].pages[0].lines.size(), 1u) << "the notice in place of the text";
  bool logged = false;
  for (const auto& line : log.lines())
    logged |= line.level == Log::Level::Error && line.text.find("testbook chapter 1") != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_EQ(Runtime::currentScreen(), "Book");
}

TEST_F(Navigation, PageTapsAndKeysTurnNothingUnderTheMoreView) {
  boot(800, 1280);
  open(bookOf({kLines * 10}), 0, 5);
  AllPages& r = reader();
  showBar();
  tapRect(bar().mBarMoreRect);
  ASSERT_TRUE(r.showingMoreMenu());
  bar().setVisible(false);
  runUntil([this] { return bar().mState == BottomBar::State::Normal; }, 90);
  tapPointer(0.1f * w, 0.2f * h);
  tapPointer(0.9f * w, 0.2f * h);
  host->key(KeyCode::Right);
  host->key(KeyCode::Left);
  EXPECT_EQ(r.pageIndex(), 5);
  EXPECT_EQ(r.turnPageEfxState(), AllPages::TurnPageEfxState::None);
  // The bar still comes, and its button closes the view; then the zones turn pages again.
  tapPointer(0.5f * w, 0.8f * h);
  EXPECT_TRUE(bar().visible());
  runUntil([this] { return bar().mState == BottomBar::State::Normal; }, 90);
  tapRect(bar().mBarMoreRect);
  EXPECT_FALSE(r.showingMoreMenu());
  tapPointer(0.9f * w, 0.2f * h);
  EXPECT_EQ(r.pageIndex(), 6);
}

TEST_F(Navigation, LongChapterTitleIsCutBeforeThePageNumber) {
  boot(800, 1280);
  TestBook book = bookOf({kLines * 12, kLines});
  std::string longTitle;
  for (int i = 0; i < 60; ++i) longTitle += "\xE5\x9B\x9E";  // 回
  book.titles = {longTitle, "\xE7\x9F\xAD"};                 // 短
  open(book, 0, 9);
  host->step();  // the book is set in the frame of the switch and drawn in the next
  AllPages& r = reader();
  ASSERT_EQ(r.indexText(), "10/12");
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::string shown = r.titleShown();
  ASSERT_TRUE(shown.ends_with(ellipsis)) << shown;
  EXPECT_TRUE(longTitle.starts_with(shown.substr(0, shown.size() - ellipsis.size())));

  // On the screen: the columns between the title's end and the number hold no ink.
  TextStyle index = r.indexStyle();
  const float numberLeft = r.indexRect().xMax() - index.singleLineWidth(r.indexText());
  const float titleEnd = r.titleRect().x + r.titleStyle().singleLineWidth(shown);
  ASSERT_LT(titleEnd + 4, numberLeft);
  EXPECT_LT(numberLeft - titleEnd, 2.5f * static_cast<float>(r.titleStyle().fontSize))
      << "cut near the number";
  const Color back = UIStyles::scheme.bkColor;
  int ink = 0;
  for (int y = static_cast<int>(r.titleRect().y); y < static_cast<int>(r.titleRect().yMax()); ++y)
    for (int x = static_cast<int>(titleEnd) + 2; x < static_cast<int>(numberLeft) - 1; ++x) {
      const Color c = host->canvas().pixel(x, y);
      if (std::abs(c.r - back.r) + std::abs(c.g - back.g) + std::abs(c.b - back.b) > 0.1f) ++ink;
    }
  EXPECT_EQ(ink, 0);

  // A title that fits is drawn whole; the title sliding away keeps its cut form.
  r.onChapterIndexClicked(1);
  EXPECT_EQ(r.titleShown(), "\xE7\x9F\xAD");
  EXPECT_EQ(r.lastTitleShown(), shown);
}

}  // namespace
}  // namespace lantai::test
