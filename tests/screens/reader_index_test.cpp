// The chapter index over the reading page: its area, scrolling limits, tap against drag, reopening.
#include "reader_fixture.h"

#include <cmath>

#include "platform/ImmediateGui.h"

namespace lantai::test {
namespace {

class Index : public ReaderScreenTest {
 protected:
  void openIndex() {
    showBar();
    tapRect(bar().mBarIndexesRect);
    ASSERT_TRUE(index().visible());
  }
  // Screen y of the middle of row i at the current offset.
  float rowY(int i) const {
    const IndexesPage& p = Runtime::find<AllPages>()->indexesPage();
    return p.mIndexesRect.y + p.mIndexOffsetY +
           p.mIndexSpaceing * Rector::yscale * (static_cast<float>(i) + 0.5f);
  }
  void dragList(float fromY, float toY) { host->drag(500, fromY, 500, toY, 0.2); }
};

TEST_F(Index, AreaRowsAndScrollLimitsAt1080x2340) {
  boot(1080, 2340);
  open(bookOf(std::vector<int>(120, 1)), 5, 0);
  openIndex();
  IndexesPage& p = index();
  EXPECT_EQ(p.mIndexesRect, (Rect{27, 117, 1026, 1937.8125f}));
  EXPECT_EQ(p.mIndexSpaceing * Rector::yscale, 109.6875f);
  EXPECT_EQ(p.mCurrentChapterIndex, 5);
  EXPECT_EQ(bar().mOptionMode, BottomBar::OptionMode::Indexes);
  EXPECT_EQ(p.mIndexItems.size(), 120u);
  EXPECT_EQ(p.mBookTitle, "\xE6\xB8\xAC\xE8\xA9\xA6");

  for (int i = 0; i < 10 && p.mIndexOffsetY > p.lowestOffset(); ++i) dragList(2000, 200);
  EXPECT_EQ(p.mIndexOffsetY, -11224.6875f);
  for (int i = 0; i < 10 && p.mIndexOffsetY < 0; ++i) dragList(200, 2000);
  EXPECT_EQ(p.mIndexOffsetY, 0);
}

TEST_F(Index, TapChoosesARowAndADragDoesNot) {
  boot(800, 1280);
  open(bookOf(std::vector<int>(40, 17)), 0, 0);
  openIndex();
  IndexesPage& p = index();
  dragList(1000, 700);
  const float offset = p.mIndexOffsetY;
  ASSERT_LT(offset, 0);

  // Press on row 12, move beyond the slop, release: the list scrolls, nothing is chosen.
  const float slop = ImmediateGui::dragSlop();
  const float y = rowY(12);
  host->press(300, y);
  host->step();
  host->moveTo(300, y - 3 * slop);
  host->step();
  host->release(300, y - 3 * slop);
  host->step();
  EXPECT_EQ(p.mIndexOffsetY, offset - 3 * slop);
  EXPECT_TRUE(p.visible());
  EXPECT_EQ(reader().chapterIndex(), 0);

  // The title line is outside the index area: no tap starts there.
  host->tap(300, p.mTitleRect.y + p.mTitleRect.height / 2);
  EXPECT_TRUE(p.visible());
  EXPECT_EQ(p.mTappedIndex, -1);

  // A finger's tap wobbles: a press that moved within the slop still chooses its row.
  const float y12 = rowY(12);
  host->press(300, y12);
  host->step();
  host->moveTo(300, y12 - slop / 2);
  host->step();
  host->release(300, y12 - slop / 2);
  host->step();
  EXPECT_EQ(reader().chapterIndex(), 12);
  EXPECT_EQ(reader().pageIndex(), 0);
  EXPECT_FALSE(p.visible());
  EXPECT_FALSE(bar().visible());
  EXPECT_FALSE(reader().chapters()[12].dirty) << "paginated on entry";

  // Reopened: the list is where it was left and marks the new chapter.
  settle();
  runUntil([this] { return bar().mState == BottomBar::State::Normal; }, 90);
  openIndex();
  EXPECT_EQ(p.mIndexOffsetY, offset - 3 * slop - slop / 2);
  EXPECT_EQ(p.mCurrentChapterIndex, 12);
}

TEST_F(Index, CurrentChapterIsMarkedEvenOutOfSight) {
  boot(800, 1280);
  open(bookOf(std::vector<int>(60, 1)), 50, 0);
  openIndex();
  host->step();
  IndexesPage& p = index();
  ASSERT_FALSE(p.mIndexItems[50].visible);
  EXPECT_TRUE(p.rowStyle(50).normal.background.sameAs(p.mIndexBackground));
  EXPECT_EQ(p.rowStyle(50).normal.textColor, Color::cyan());
  EXPECT_TRUE(p.rowStyle(3).normal.background.empty());
  EXPECT_EQ(p.rowStyle(3).normal.textColor, UIStyles::scheme.txtColor);
}

TEST_F(Index, ListThatFitsDoesNotScroll) {
  boot(1080, 2340);
  open(bookOf({5, 5, 5}), 0, 0);
  openIndex();
  IndexesPage& p = index();
  EXPECT_EQ(p.mIndexOffsetY, 0);
  dragList(1000, 990);
  EXPECT_EQ(p.mIndexOffsetY, 0);
  dragList(1000, 200);
  EXPECT_EQ(p.mIndexOffsetY, 0);
  host->queue({InputEvent::Kind::Wheel, {500, 1000}, KeyCode::None, 1});
  host->step();
  EXPECT_EQ(p.mIndexOffsetY, 0);
  // The rows stay where they were drawn: a tap on row 2 chooses chapter 2.
  host->tap(500, rowY(2));
  EXPECT_EQ(reader().chapterIndex(), 2);
}

TEST_F(Index, CurrentRowStandsOutInEveryScheme) {
  boot(800, 1280);
  open(bookOf(std::vector<int>(10, 1)), 3, 0);
  // The contrast ratio of two colours by relative luminance.
  auto luminance = [](Color c) {
    auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
  };
  auto ratio = [&](Color a, Color b) {
    const float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
  };
  for (int scheme = 0; scheme < UIStyles::kSchemeCount; ++scheme) {
    SCOPED_TRACE(scheme);
    StaticData::scheme = scheme;
    UIStyles::selectScheme(scheme);
    openIndex();
    host->step();
    IndexesPage& p = index();
    const Rect row{p.mIndexesRect.x, rowY(3) - p.mIndexSpaceing * Rector::yscale / 2, p.mIndexesRect.width,
                   p.mIndexSpaceing * Rector::yscale};
    // The row's background at its right end, past the title; the text's colour is the pixel of the
    // title that differs most from it.
    const Color back =
        host->canvas().pixel(static_cast<int>(row.xMax() - 40), static_cast<int>(row.y + row.height / 2));
    float best = 1;
    for (int y = static_cast<int>(row.y); y < static_cast<int>(row.yMax()); ++y)
      for (int x = static_cast<int>(row.x) + 20; x < static_cast<int>(row.x) + 300; ++x)
        best = std::max(best, ratio(host->canvas().pixel(x, y), back));
    EXPECT_GE(best, 3.0f);
    tapRect(bar().mBarIndexesRect);  // closes it again
    bar().setVisible(false);
    runUntil([this] { return bar().mState == BottomBar::State::Normal; }, 90);
  }
  StaticData::scheme = 0;
  UIStyles::selectScheme(0);
}

TEST_F(Index, WheelScrollsTheList) {
  boot(800, 1280);
  open(bookOf(std::vector<int>(40, 1)), 0, 0);
  openIndex();
  host->moveTo(400, 600);
  host->queue({InputEvent::Kind::Wheel, {400, 600}, KeyCode::None, 1});
  host->step();
  EXPECT_EQ(index().mIndexOffsetY, -180) << "three rows a step";
  host->queue({InputEvent::Kind::Wheel, {400, 600}, KeyCode::None, -5});
  host->step();
  EXPECT_EQ(index().mIndexOffsetY, 0);
}

TEST_F(Index, TitleOnlyChapterListHasNoRows) {
  boot(800, 1280);
  open(bookOf({17}), 0, 0);
  StaticData::chapters = {"\xE6\x9B\xB8\xE5\x90\x8D"};  // 書名
  StaticData::chapterCount = 0;
  index().showIndexesPage(Image(), false, 0);
  host->step();
  EXPECT_TRUE(index().mIndexItems.empty());
  EXPECT_EQ(index().mBookTitle, StaticData::chineseSimplifiedString("\xE6\x9B\xB8\xE5\x90\x8D"));
}

TEST_F(Index, PagesAreNotTurnedWhileTheIndexIsShown) {
  boot(800, 1280);
  open(bookOf({17 * 4}), 0, 1);
  openIndex();
  host->key(KeyCode::Right);
  EXPECT_EQ(reader().pageIndex(), 1);
  bar().setVisible(false);  // leave only the index over the page
  runUntil([this] { return bar().mState == BottomBar::State::Normal; }, 90);
  tapPointer(0.9f * w, 0.02f * h);  // the right quarter, below the index area
  EXPECT_EQ(reader().pageIndex(), 1);
  host->key(KeyCode::Escape);  // hides the index
  EXPECT_FALSE(index().visible());
}

}  // namespace
}  // namespace lantai::test
