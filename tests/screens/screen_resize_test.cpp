// A phone turned, a window resized: the screens lay themselves out again at the new size, the reader keeps
// the first character of its page and the font size chosen.
#include "reader_fixture.h"

#include "base/Json.h"
#include "library/BookList.h"
#include "library/StoreBottomBar.h"

namespace lantai::test {
namespace {

using ScreenResize = ReaderScreenTest;

// 390 x 844 CSS pixels at three device pixels, upright and turned.
constexpr int kPortraitW = 1170, kPortraitH = 2532;

// Paragraphs of 40 ideographs: lines break inside them, differently at every width.
TestBook prose() {
  TestBook b;
  std::string chapter;
  for (int p = 0; p < 60; ++p) {
    chapter += "\xE3\x80\x80\xE3\x80\x80";  // two ideographic spaces
    for (int i = 0; i < 40; ++i) chapter += (i + p) % 2 ? "\xE5\xAD\x97" : "\xE6\x9B\xB8";  // 字 書
    chapter += "\n";
  }
  b.chapters = {chapter, chapter};
  return b;
}

TEST_F(ScreenResize, TurnedReaderKeepsTheFirstCharacterAndTheChosenFontSize) {
  boot(kPortraitW, kPortraitH);
  SettingsStore::setString("testbook", R"({"fontSize": 90})");  // in the upright slider's range only
  open(prose(), 0, 3);
  AllPages& r = reader();
  ASSERT_EQ(r.paginator().pageStyle().fontSize, 90);
  const auto firstByte = [&r] {
    return Paginator::pageByteBegin(r.chapters()[static_cast<size_t>(r.chapterIndex())].pages, r.pageIndex());
  };
  const size_t kept = firstByte();
  const auto holds = [&](size_t byte) {
    const auto& pages = r.chapters()[0].pages;
    const size_t begin = Paginator::pageByteBegin(pages, r.pageIndex());
    const size_t end = r.pageIndex() + 1 < static_cast<int>(pages.size())
                           ? Paginator::pageByteBegin(pages, r.pageIndex() + 1)
                           : r.chapters()[0].content.size();
    return begin <= byte && byte < end;
  };

  for (int turn = 0; turn < 3; ++turn) {
    SCOPED_TRACE(turn);
    const bool wide = turn % 2 == 0;
    host->resize(wide ? kPortraitH : kPortraitW, wide ? kPortraitW : kPortraitH);
    host->step();
    EXPECT_EQ(host->canvas().width(), wide ? kPortraitH : kPortraitW);
    EXPECT_FLOAT_EQ(r.paginator().pageRect().width, (Rector::developWidth - 40) * Rector::xscale);
    EXPECT_FLOAT_EQ(r.paginator().pageRect().height, 1100 * Rector::yscale);
    EXPECT_TRUE(holds(kept)) << "page " << r.pageIndex() << " holds the first character read";
    // Turned wide the slider ends at 50 x 1170 / 1280 = 45 px; upright again the page shows 90 once more.
    EXPECT_EQ(r.paginator().pageStyle().fontSize, wide ? 45 : 90);
    EXPECT_LE(bar().mBarHomeRect.height, bar().mBarRect.height) << "the bar's icons fit in the bar";
    r.saveConfig();
    const std::optional<Json> record = Json::parse(SettingsStore::getString("testbook"));
    ASSERT_TRUE(record && record->find("fontSize"));
    EXPECT_EQ(record->find("fontSize")->asNumber(), 90) << "the size chosen is kept";
  }

  // A size chosen on the wide screen is the one kept from then on.
  r.onFontSizeChanged(40);
  host->resize(kPortraitW, kPortraitH);
  host->step();
  EXPECT_EQ(r.paginator().pageStyle().fontSize, 40);
}

TEST_F(ScreenResize, ResizeWhileTheBookLoadsIsAppliedOnceItIsShown) {
  boot(800, 1280);
  open(bookOf({17 * 150}), 0, 0, false);
  ASSERT_TRUE(runUntil([this] { return reader().loadingProgress() > 85; }, 400));
  host->resize(1280, 800);
  ASSERT_TRUE(runUntil([this] { return reader().loadingProgress() >= 100; }, 400));
  host->step();
  EXPECT_FLOAT_EQ(reader().paginator().pageRect().width, 760 * 1.6f);
  EXPECT_FLOAT_EQ(reader().paginator().pageRect().height, 1100 * 0.625f);
  // Every page of the chapter shown is one of this size: 687.5 px of page at 20 px lines of 40 px.
  for (const auto& page : reader().chapters()[0].pages) EXPECT_LE(page.lines.size(), 17u);
}

TEST_F(ScreenResize, TurnedShelfShowsSeveralRowsAndItsBarFits) {
  boot(kPortraitW, kPortraitH);
  BookList* shelf = Runtime::find<BookList>();
  ASSERT_TRUE(shelf);
  ASSERT_TRUE(runUntil([shelf] { return !shelf->externalBookDownloading(); }, 60));
  ASSERT_FALSE(shelf->currentBookItems().empty());
  const float upright = shelf->currentBookItems()[0]->rect.height;
  host->resize(kPortraitH, kPortraitW);
  host->step();
  const Rect list = shelf->conentRect();
  EXPECT_FLOAT_EQ(list.width, 760 * kPortraitH / 800.0f);
  const Rect row = shelf->currentBookItems()[0]->rect;
  EXPECT_LT(row.height, list.height / 2) << "more than one row is in view";
  EXPECT_LT(row.height, upright);
  EXPECT_FLOAT_EQ(row.width, list.width);
  const StoreBottomBar& bar = *shelf->bottomBar();
  for (const Rect& icon : {bar.homeRect(), bar.catalogRect(), bar.resumeRect()}) {
    EXPECT_GE(icon.y, bar.rect().y);
    EXPECT_LE(icon.yMax(), bar.rect().yMax());
  }
  // Upright again: as it was.
  host->resize(kPortraitW, kPortraitH);
  host->step();
  EXPECT_FLOAT_EQ(shelf->currentBookItems()[0]->rect.height, upright);
}

}  // namespace
}  // namespace lantai::test
