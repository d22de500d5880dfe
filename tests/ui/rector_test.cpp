// The design space: scale factors, font sizes, every placement form and the pointer hit test.
#include <gtest/gtest.h>

#include "platform/Runtime.h"
#include "ui/Rector.h"

namespace lantai {
namespace {

// Compares with the few-ulp tolerance of EXPECT_FLOAT_EQ, since scaled values are float products
// that need not be exact.
void expectRect(const Rect& actual, const Rect& expected, const char* what = "") {
  EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
  EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
  EXPECT_FLOAT_EQ(actual.width, expected.width) << what;
  EXPECT_FLOAT_EQ(actual.height, expected.height) << what;
}

class RectorTest : public ::testing::Test {
 protected:
  // The screen size and both factors are static, so a test would otherwise start with those of the
  // one before.
  void SetUp() override {
    Runtime::reset();
    Rector::xscale = 1;
    Rector::yscale = 1;
  }
  // Reset again afterwards, for tests outside this fixture that run in the same process.
  void TearDown() override {
    Runtime::reset();
    Rector::xscale = 1;
    Rector::yscale = 1;
  }
  // The size must be set first, because calcScale derives the factors from it: width / 800 and
  // height / 1280.
  static void screen(int w, int h) {
    Runtime::setScreenSize(w, h);
    Rector::calcScale();
  }
};

// Lies outside the nine anchors. The placement forms do not agree on what such a value means, so
// the tables below pin it down for each.
constexpr GUIAlign kOutside = static_cast<GUIAlign>(9);

TEST_F(RectorTest, ScaleAndFontSizeOnAPhone) {
  EXPECT_EQ(Rector::fontSize(32), 32) << "before the first calcScale the factor is 1";
  screen(1080, 2340);
  EXPECT_FLOAT_EQ(Rector::xscale, 1.35f);
  EXPECT_FLOAT_EQ(Rector::yscale, 1.828125f);
  // Fonts follow the vertical factor, and the product is cut, not rounded: 32 * 1.828125 = 58.5
  // gives 58, and 30 gives 54.84 and so 54. For -3 the product is -5.48, which rounding down would
  // have turned into -6.
  EXPECT_EQ(Rector::fontSize(32), 58);
  EXPECT_EQ(Rector::fontSize(22), 40);
  EXPECT_EQ(Rector::fontSize(30), 54);
  EXPECT_EQ(Rector::fontSize(0), 0);
  EXPECT_EQ(Rector::fontSize(-3), -5) << "truncated toward zero";
  EXPECT_EQ(Rector::developWidth, 800);
  EXPECT_EQ(Rector::developHeight, 1280);
  expectRect(Rector::screenRect(), {0, 0, 1080, 2340});
  // screenRect follows the platform at every call; the factors only change in calcScale.
  Runtime::setScreenSize(720, 1280);
  expectRect(Rector::screenRect(), {0, 0, 720, 1280});
  EXPECT_FLOAT_EQ(Rector::xscale, 1.35f);
}

TEST_F(RectorTest, BarAndPanelOnTheBar) {
  screen(1080, 2340);
  // 80 * 1.828125 = 146.25 high, so the top edge is at 2340 - 146.25 = 2193.75.
  const Rect bar = Rector::scaleRect(0, 0, 800, 80, GUIAlign::Bottom);
  expectRect(bar, {0, 2193.75f, 1080, 146.25f});
  // The first anchor belongs to the panel and the second to the bar: the panel's bottom edge lands
  // on the bar's top edge. 186 * 1.828125 = 340.03125, and 2193.75 less that is 1853.71875.
  expectRect(Rector::scaleRect(0, 0, 800, 186, bar, GUIAlign::Bottom, GUIAlign::Top),
             {0, 1853.71875f, 1080, 340.03125f});
  // The offset is scaled like the size: -72 * 1.828125 = -131.625, which lifts the panel.
  expectRect(Rector::scaleRect(0, -72, 800, 186, bar, GUIAlign::Bottom, GUIAlign::Top),
             {0, 1853.71875f - 131.625f, 1080, 340.03125f});
  expectRect(Rector::scaleRect(Rect{0, 0, 800, 186}, bar, GUIAlign::Bottom, GUIAlign::Top),
             {0, 1853.71875f, 1080, 340.03125f});
}

// Table A for every anchor, with offsets that are always added.
TEST_F(RectorTest, PlacementInAParent) {
  const Rect pr{100, 200, 400, 300};
  const Rect r{5, -7, 40, 20};
  struct Case {
    GUIAlign al;
    float x, y;
  };
  // Each sum reads parent edge + offset + share of the parent - share of the rectangle. Centre x
  // is 100 + 5 + 200 - 20 = 285. With an anchor outside the nine the parent is ignored and the
  // offset becomes the position.
  const Case cases[] = {
      {GUIAlign::Center, 100 + 5 + 200 - 20, 200 - 7 + 150 - 10},
      {GUIAlign::Left, 105, 200 - 7 + 150 - 10},
      {GUIAlign::Right, 100 + 5 + 400 - 40, 200 - 7 + 150 - 10},
      {GUIAlign::Top, 100 + 5 + 200 - 20, 193},
      {GUIAlign::Bottom, 100 + 5 + 200 - 20, 200 - 7 + 300 - 20},
      {GUIAlign::LeftTop, 105, 193},
      {GUIAlign::LeftBottom, 105, 200 - 7 + 300 - 20},
      {GUIAlign::RightTop, 100 + 5 + 400 - 40, 193},
      {GUIAlign::RightBottom, 100 + 5 + 400 - 40, 200 - 7 + 300 - 20},
      {kOutside, 5, -7},
      {static_cast<GUIAlign>(-1), 5, -7},
  };
  for (const Case& c : cases) {
    const int al = static_cast<int>(c.al);
    SCOPED_TRACE(al);
    expectRect(Rector::rect(r, pr, c.al), {c.x, c.y, 40, 20});
    expectRect(Rector::rect(5, -7, 40, 20, pr, c.al), {c.x, c.y, 40, 20});
  }
  expectRect(Rector::rect(40, 20, pr, GUIAlign::RightBottom), {460, 480, 40, 20});
  Runtime::setScreenSize(800, 1280);
  // With no parent given, the screen is the parent. Offsets are added at the right and bottom too,
  // so a gap from those edges has to be negative: 800 - 40 - 10 = 750.
  expectRect(Rector::rect(-10, -10, 40, 20, GUIAlign::RightBottom), {750, 1250, 40, 20});
}

// Table B for every anchor, and table S through the source-rect forms.
TEST_F(RectorTest, PlacementOnAPoint) {
  const Rect r{3, 4, 40, 20};
  const Vec2 pp{100, 200};
  struct Case {
    GUIAlign al;
    float x, y;
  };
  // Here the anchor names the part of the rectangle that lies on the point. Left gives x = 100 + 3
  // = 103, Right 100 + 3 - 40 = 63, and Center 100 + 3 - 20 = 83.
  const Case cases[] = {
      {GUIAlign::Center, 83, 194},      {GUIAlign::Left, 103, 194},
      {GUIAlign::Right, 63, 194},       {GUIAlign::Top, 83, 204},
      {GUIAlign::Bottom, 83, 184},      {GUIAlign::LeftTop, 103, 204},
      {GUIAlign::LeftBottom, 103, 184}, {GUIAlign::RightTop, 63, 204},
      {GUIAlign::RightBottom, 63, 184}, {kOutside, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.al));
    expectRect(Rector::rect(r, pp, c.al), {c.x, c.y, 40, 20});
  }

  const Rect sr{10, 20, 100, 60};
  // The second anchor first picks a point of `sr`, then the rectangle is placed on that point by
  // the first. As the first is LeftTop throughout, the result is the point plus the offset (3, 4).
  const std::pair<GUIAlign, Vec2> sources[] = {
      {GUIAlign::Center, {60, 50}},       {GUIAlign::Left, {10, 50}},
      {GUIAlign::Right, {110, 50}},       {GUIAlign::Top, {60, 20}},
      {GUIAlign::Bottom, {60, 80}},       {GUIAlign::LeftTop, {10, 20}},
      {GUIAlign::LeftBottom, {10, 80}},   {GUIAlign::RightTop, {110, 20}},
      {GUIAlign::RightBottom, {110, 80}}, {kOutside, {0, 0}},  // the screen origin, unlike the point table
  };
  for (const auto& [sal, p] : sources) {
    SCOPED_TRACE(static_cast<int>(sal));
    expectRect(Rector::rect(r, sr, GUIAlign::LeftTop, sal), {p.x + 3, p.y + 4, 40, 20});
    expectRect(Rector::rect(3, 4, 40, 20, sr, GUIAlign::LeftTop, sal), {p.x + 3, p.y + 4, 40, 20});
  }
}

TEST_F(RectorTest, AnchorPoints) {
  const Rect r{10, 20, 100, 60};
  // The same points as in the table of sources above except for the last row: an outside anchor
  // gives the centre here but the screen origin there, so the two lookups are not interchangeable.
  const std::pair<GUIAlign, Vec2> cases[] = {
      {GUIAlign::Center, {60, 50}},       {GUIAlign::Left, {10, 50}},
      {GUIAlign::Right, {110, 50}},       {GUIAlign::Top, {60, 20}},
      {GUIAlign::Bottom, {60, 80}},       {GUIAlign::LeftTop, {10, 20}},
      {GUIAlign::LeftBottom, {10, 80}},   {GUIAlign::RightTop, {110, 20}},
      {GUIAlign::RightBottom, {110, 80}}, {kOutside, {60, 50}},  // the centre
  };
  for (const auto& [al, p] : cases) {
    EXPECT_EQ(Rector::point(r, al), p) << static_cast<int>(al);
  }
}

TEST_F(RectorTest, InsetForm) {
  const Rect pr{0, 0, 200, 100};
  // Wider than the parent: the parent's width less twice the absolute offset.
  expectRect(Rector::rect(500, 40, pr, -10, 5, GUIAlign::Center), {-10 + 100 - 90, 5 + 50 - 15, 180, 30});
  // Twice the absolute offset comes off even when the size already fits: 50 becomes 30. The height
  // 500 is first cut to the parent's 100, then to 90. The offset's sign still counts for the
  // position.
  expectRect(Rector::rect(50, 500, pr, 10, -5, GUIAlign::LeftTop), {10, -5, 30, 90});
}

TEST_F(RectorTest, ScaledFormsMatchUnscaledOnTheDesignScreen) {
  // Both factors are exactly 1 at this size, so the results can be compared without a tolerance.
  screen(800, 1280);
  const Rect pr{40, 60, 300, 500};
  // 0 .. 8 are the anchors and 9 is the outside value.
  for (int a = 0; a <= 9; ++a) {
    const auto al = static_cast<GUIAlign>(a);
    SCOPED_TRACE(a);
    EXPECT_EQ(Rector::scaleRect(10, 20, 100, 50, al), Rector::rect(10, 20, 100, 50, al));
    EXPECT_EQ(Rector::scaleRect(100, 50, pr, al), Rector::rect(100, 50, pr, al));
    EXPECT_EQ(Rector::scaleRect(10, 20, 100, 50, pr, al), Rector::rect(10, 20, 100, 50, pr, al));
    EXPECT_EQ(Rector::scaleRect(Rect{10, 20, 100, 50}, pr, al), Rector::rect(Rect{10, 20, 100, 50}, pr, al));
    EXPECT_EQ(Rector::scaleRect(10, 20, 100, 50, pr, al, GUIAlign::Top),
              Rector::rect(10, 20, 100, 50, pr, al, GUIAlign::Top));
  }
}

TEST_F(RectorTest, ScaledFormsScaleBeforePlacing) {
  screen(1600, 640);  // xscale 2, yscale 0.5
  // A parent is already in screen pixels and is not scaled. At RightBottom the scaled 200 x 20
  // therefore ends at 500 and 300, which puts it at (300, 280).
  const Rect pr{100, 100, 400, 200};
  expectRect(Rector::scaleRect(10, 20, 100, 40, GUIAlign::LeftTop), {20, 10, 200, 20});
  expectRect(Rector::scaleRect(100, 40, pr, GUIAlign::RightBottom), {300, 280, 200, 20});
  expectRect(Rector::scaleRect(10, 20, 100, 40, pr, GUIAlign::Center), {220, 200, 200, 20});
  // The parent's right-top corner is (500, 100). Adding the scaled offset (20, 10) and taking off
  // the height of 20 gives (520, 90).
  expectRect(Rector::scaleRect(10, 20, 100, 40, pr, GUIAlign::LeftBottom, GUIAlign::RightTop),
             {520, 90, 200, 20});
}

TEST_F(RectorTest, SpanningRect) {
  screen(1600, 640);
  const Rect a{0, 0, 100, 100};
  const Rect b{300, 200, 100, 100};
  // From a's right-top corner + (2, 4) scaled to b's left-bottom corner + (-5, -10) scaled.
  expectRect(Rector::scaleRect(2, 4, -5, -10, a, b, GUIAlign::RightTop, GUIAlign::LeftBottom),
             {104, 2, 300 - 10 - 104, 300 - 5 - 2});
}

TEST_F(RectorTest, Squares) {
  // Both squares keep the centre, here (60, 40). The big one takes the longer side and may stick
  // out of the rectangle, so y is 40 - 50 = -10.
  expectRect(Rector::bigSquareRect({10, 20, 100, 40}), {10, -10, 100, 100});
  expectRect(Rector::smallSquareRect({10, 20, 100, 40}), {40, 20, 40, 40});
  expectRect(Rector::bigSquareRect({0, 0, 30, 90}), {-30, 0, 90, 90});
  // This overload takes a plain factor and grows the rectangle about its centre, leaving the
  // screen factors out. Factor 0 leaves an empty rectangle at the centre.
  expectRect(Rector::scaleRect(Rect{10, 20, 100, 40}, 1.5f), {-15, 10, 150, 60});
  expectRect(Rector::scaleRect(Rect{10, 20, 100, 40}, 0), {60, 40, 0, 0});
}

TEST_F(RectorTest, TouchPositionIsFlipped) {
  Runtime::setScreenSize(800, 1280);
  const Rect top{0, 0, 100, 50};
  // Touch y counts upward from the bottom of the screen, so it is turned into 1280 - y before the
  // test. The left and top edges belong to the rectangle, the right and bottom edges do not: 1230
  // becomes 50 and is outside, 1231 becomes 49 and is inside.
  const std::pair<Vec2, bool> cases[] = {
      {{0, 1280}, true},                                                         // the top row of the screen
      {{99.9f, 1230.1f}, true}, {{100, 1260}, false},                            // right edge
      {{50, 1230}, false},                                                       // bottom edge (screen y 50)
      {{50, 1231}, true},       {{-0.1f, 1260}, false}, {{50, 1280.5f}, false},  // above the screen
  };
  for (const auto& [p, inside] : cases)
    EXPECT_EQ(Rector::rectContainsTouchPosition(top, p), inside) << p.x << "," << p.y;
}

}  // namespace
}  // namespace lantai
