// Where the page is in the whole book: the bar's percent of the book's characters, the chapter index's
// percent of each chapter, and the book-wide slider, which shows the place under the finger while it is
// dragged and opens the page there when let go.
#include "reader_fixture.h"

namespace lantai::test {
namespace {

using Progress = ReaderScreenTest;

// Two chapters of 34 one-character lines ("一\n": 2 characters a line): 136 characters in all.
TestBook twoChapters() {
  TestBook b = bookOf({34, 34});
  b.titles = {"\xE7\xAC\xAC\xE4\xB8\x80\xE5\x9B\x9E",
              "\xE7\xAC\xAC\xE4\xBA\x8C\xE5\x9B\x9E"};  // 第一回, 第二回
  return b;
}

TEST_F(Progress, PercentOfTheBookOnTheBarAndInTheChapterIndex) {
  boot(800, 1280);
  open(twoChapters(), 0, 0);
  // A page holds 17 lines, however its chapter was reached: 34 characters, a quarter of the book.
  struct Step {
    int chapter, page;
    float percent;
  } steps[] = {{0, 0, 25.0f}, {0, 1, 50.0f}, {1, 0, 75.0f}, {1, 1, 100.0f}, {1, 2, 100.0f}};
  for (const Step& s : steps) {
    if (reader().chapterIndex() != s.chapter) reader().onChapterIndexClicked(s.chapter);
    reader().showPage(s.page);
    settle();
    EXPECT_FLOAT_EQ(reader().bookPercent(), s.percent) << s.chapter << "/" << s.page;
    EXPECT_FLOAT_EQ(bar().bookPercent, s.percent);
  }
  showBar();
  tapRect(bar().mBarIndexesRect);
  ASSERT_TRUE(index().visible());
  EXPECT_EQ(index().mChapterPercents, (std::vector<float>{0.0f, 50.0f}));
}

TEST_F(Progress, TheSliderShowsThePlaceUnderTheFingerAndOpensItWhenLetGo) {
  boot(800, 1280);
  open(twoChapters(), 0, 0);
  showBar();
  ASSERT_TRUE(bar().toolsShown());
  const Rect groove = bar().mBookSliderRect;
  const Rect knob = bar().mBookSliderBar.mBtnRect;
  ASSERT_NEAR(knob.center().x, groove.x + groove.width * 0.25f, 0.01f)
      << "the knob stands at the page's place";

  // Dragged past three quarters of the book: the place under the finger is shown, nothing opens yet.
  const Vec2 from = knob.center();
  const float to = groove.x + groove.width * 0.76f;
  host->press(from.x, from.y);
  host->step();
  for (int i = 1; i <= 5; ++i) {
    host->moveTo(from.x + (to - from.x) * static_cast<float>(i) / 5, from.y);
    host->step();
  }
  EXPECT_TRUE(bar().mBookSliderBar.mMouseDown);
  EXPECT_NEAR(bar().mBookSliderBar.curValue, 76.0f, 0.5f);
  EXPECT_EQ(reader().chapterIndex(), 0);
  EXPECT_EQ(
      reader().bookPointText(bar().mBookSliderBar.curValue).rfind("\xE7\xAC\xAC\xE4\xBA\x8C\xE5\x9B\x9E", 0),
      0u)
      << "the title of the chapter there";

  // Let go: 76 % is character 103 of 136, character 35 of chapter 1 (byte 70); the page that holds it
  // opens.
  host->release(to, from.y);
  host->step();
  settle();
  EXPECT_EQ(reader().chapterIndex(), 1);
  const auto& pages = reader().chapters()[1].pages;
  const int page = reader().pageIndex();
  ASSERT_LT(page, static_cast<int>(pages.size()));
  EXPECT_LE(Paginator::pageByteBegin(pages, page), 70u);
  EXPECT_TRUE(page + 1 == static_cast<int>(pages.size()) || Paginator::pageByteBegin(pages, page + 1) > 70u);
  EXPECT_TRUE(bar().visible()) << "the bar stays for another try";
  EXPECT_FALSE(bar().mBookSliderBar.mMouseDown);

  // The far end opens the last page of the book.
  bar().onBookPointChosen(100);
  settle();
  EXPECT_EQ(reader().chapterIndex(), 1);
  EXPECT_EQ(reader().pageIndex(), static_cast<int>(pages.size()) - 1);
  EXPECT_FLOAT_EQ(reader().bookPercent(), 100.0f);
}

}  // namespace
}  // namespace lantai::test
