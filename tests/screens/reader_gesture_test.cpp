// The finger on the reading screen: taps act on release, swipes turn pages, the chapter index glides.
#include "reader_fixture.h"

#include "base/AppConfig.h"
#include "platform/ImmediateGui.h"

namespace lantai::test {
namespace {

constexpr int kLines = 17;

using Gestures = ReaderScreenTest;

TEST_F(Gestures, SwipesTurnPagesAndPressesWaitForTheirRelease) {
  struct Swipe {
    float x1, y1, x2, y2;  // pixels from the top-left
    int pageAfter;
  };
  const struct {
    bool columns;
    std::vector<Swipe> swipes;
  } books[] = {
      {false,
       {
           {600, 400, 200, 420, 6},  // leftwards: the next page
           {200, 900, 600, 880, 5},  // rightwards: back, in the lower half too
           {400, 300, 420, 900, 5},  // a vertical drag turns nothing and shows no bar
           {400, 600, 440, 600, 5},  // too short for a swipe, too long for a tap
       }},
      // Columns read right to left: a rightwards swipe goes on.
      {true, {{200, 600, 600, 600, 6}, {600, 600, 200, 600, 5}}},
  };
  for (const auto& book : books) {
    SCOPED_TRACE(book.columns ? "columns" : "lines");
    boot(800, 1280);
    AppConfig::set("verticalText", book.columns ? "1" : "0");
    open(bookOf({kLines * 10}), 0, 5);
    AppConfig::set("verticalText", "0");
    AllPages& r = reader();
    ASSERT_EQ(r.paginator().options().verticalText, book.columns);
    ASSERT_GT(r.chapters()[0].pages.size(), 6u);
    for (const Swipe& s : book.swipes) {
      SCOPED_TRACE(testing::Message() << s.x1 << "," << s.y1 << " -> " << s.x2 << "," << s.y2);
      host->drag(s.x1, s.y1, s.x2, s.y2, 0.25);
      EXPECT_EQ(r.pageIndex(), s.pageAfter);
      EXPECT_FALSE(bar().visible());
      settle();
    }
    host.reset();
  }

  boot(800, 1280);
  open(bookOf({kLines * 10}), 0, 5);
  AllPages& r = reader();
  // A press in the right zone turns nothing until the finger lifts; one that wanders off is no tap.
  const float x = 0.9f * w, y = 0.8f * h;
  host->press(x, y);
  host->step(3);
  EXPECT_EQ(r.pageIndex(), 5);
  EXPECT_EQ(r.turnPageEfxState(), AllPages::TurnPageEfxState::None);
  host->release(x, y);
  host->step();
  EXPECT_EQ(r.pageIndex(), 6);
  settle();
  host->press(x, y);
  host->step();
  host->moveTo(x, y - 3 * ImmediateGui::dragSlop());
  host->step();
  host->release(x, y - 3 * ImmediateGui::dragSlop());
  host->step();
  EXPECT_EQ(r.pageIndex(), 6);
  EXPECT_FALSE(bar().visible());
}

TEST_F(Gestures, SwipeOverTheOpenBarTurnsNothing) {
  boot(800, 1280);
  open(bookOf({kLines * 10}), 0, 5);
  showBar();
  const Rect b = bar().mBarRect;
  host->drag(600, b.y + b.height / 2, 100, b.y + b.height / 2, 0.25);
  EXPECT_EQ(reader().pageIndex(), 5);
  EXPECT_TRUE(bar().visible());
}

TEST_F(Gestures, ChapterIndexGlidesAfterAFlickAndAPressStopsIt) {
  boot(800, 1280);
  open(bookOf(std::vector<int>(200, 1)), 0, 0);
  showBar();
  tapRect(bar().mBarIndexesRect);
  IndexesPage& p = index();
  ASSERT_TRUE(p.visible());
  host->drag(400, 1000, 400, 600, 0.2);  // 400 px in 0.2 s
  const float released = p.mIndexOffsetY;
  EXPECT_FLOAT_EQ(released, -400) << "the list followed the finger";
  host->step(10);
  const float gliding = p.mIndexOffsetY;
  EXPECT_LT(gliding, released - 200) << "it goes on after the finger lifts";
  host->press(400, 700);  // on a row
  host->step();
  const float stopped = p.mIndexOffsetY;
  host->release(400, 700);
  host->step(10);
  EXPECT_EQ(p.mIndexOffsetY, stopped) << "the press stopped it";
  EXPECT_TRUE(p.visible()) << "and chose nothing";
  EXPECT_EQ(reader().chapterIndex(), 0);

  // A slow drag that rests before lifting leaves the list where the finger left it.
  const float before = p.mIndexOffsetY;
  host->press(400, 600);
  host->step();
  for (int i = 1; i <= 10; ++i) {
    host->moveTo(400, 600 + 10.0f * static_cast<float>(i));
    host->step();
  }
  host->step(6);  // resting
  host->release(400, 700);
  host->step(10);
  EXPECT_FLOAT_EQ(p.mIndexOffsetY, before + 100);

  // Flicked to the end, it stops there.
  for (int i = 0; i < 20 && p.mIndexOffsetY > p.lowestOffset() + 2000; ++i)
    host->drag(400, 1100, 400, 100, 0.1);
  host->drag(400, 1100, 400, 100, 0.1);  // within 2000 px of the end: the glide reaches it
  host->step(60);
  EXPECT_FLOAT_EQ(p.mIndexOffsetY, p.lowestOffset());
  EXPECT_FALSE(p.mMomentum.moving());
}

TEST_F(Gestures, TheBrowsersBackLeavesTheBookForTheShelfAtOnce) {
  boot(800, 1280);
  open(bookOf({kLines * 10}), 0, 5);
  showBar();
  host->key(KeyCode::Back);  // the back key would first close the bar, then go back a page
  ASSERT_TRUE(runUntil([] { return Runtime::currentScreen() == "BookStore"; }, 60));
  EXPECT_EQ(StaticData::pageIndex, 5);
}

}  // namespace
}  // namespace lantai::test
