// The shared drawing effects, looked at in the canvas.
#include <gtest/gtest.h>

#include "platform/GuiEvent.h"
#include "platform/ImmediateGui.h"
#include "ui/UIEffect.h"
#include "ui_gui_host.h"

namespace lantai {
namespace {

// Alpha is not compared. 0.02 is about five steps of an 8-bit channel, enough to absorb rounding
// in blending.
bool near(Color a, Color b, float tol = 0.02f) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// Counts the pixels of the rectangle that match the colour.
int count(const Image& img, const Rect& r, Color c) {
  // Bounds are cut to whole pixels, with the right and bottom ones left out, so neighbouring
  // rectangles share no pixel.
  int n = 0;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x)
      if (near(img.pixel(x, y), c)) ++n;
  return n;
}

TEST(UIEffectTest, LabelDrawsAHaloAndRestoresTheStyleColour) {
  test::GuiHost gui(800, 1280);
  TextStyle style;
  style.fontSize = 60;
  style.normal.textColor = Color::white();
  style.alignment = TextAnchor::MiddleCenter;
  const Rect box{100, 100, 300, 120};
  Color after = Color::clear();
  gui.setGui([&] {
    // A grey ground keeps both white text and black halo countable, since the canvas itself is
    // black. The tint then has to go back to white, or it would darken what is drawn next.
    ImmediateGui::color() = Color::grey();
    ImmediateGui::drawTexture(box, ImmediateGui::whiteTexture());
    ImmediateGui::color() = Color::white();
    UIEffect::Label(box, "\xE5\x9B\x9E\xE5\x9B\x9E", style, Color::black());  // 回回
    // Read right after the call, within the pass, to catch a halo colour left behind in the
    // caller's style.
    after = style.normal.textColor;
  });
  gui.host().step();
  const Image& img = gui.host().canvas();
  EXPECT_GT(count(img, box, Color::white()), 50) << "the text in its own colour";
  EXPECT_GT(count(img, box, Color::black()), 50) << "the halo";
  EXPECT_EQ(after, Color::white());

  // Without the halo colour differing, nothing black appears.
  gui.setGui([&] {
    ImmediateGui::color() = Color::grey();
    ImmediateGui::drawTexture(box, ImmediateGui::whiteTexture());
    ImmediateGui::color() = Color::white();
    // The overload with four numbers must draw the same way. With a white halo no black is left,
    // which shows that the black counted above came from the halo.
    UIEffect::Label(box.x, box.y, box.width, box.height, "\xE5\x9B\x9E\xE5\x9B\x9E", style, Color::white());
  });
  gui.host().step();
  EXPECT_EQ(count(gui.host().canvas(), box, Color::black()), 0);
}

TEST(UIEffectTest, UnknownCoverIsAGreyBoxWithTextSizedByItsHeight) {
  test::GuiHost gui(800, 1280);
  TextStyle style;
  style.normal.textColor = Color::white();
  const Rect r{50, 50, 100, 150};
  gui.setGui([&] {
    UIEffect::DrawUnknownCover(r, "\xE6\x9B\xB8", style);  // 書
    // The GUI function also runs for other events, and the tint is checked just in the pass that
    // draws.
    if (GuiEvent::current().type == EventType::Repaint) {
      EXPECT_EQ(ImmediateGui::color(), Color::white());
    }
  });
  gui.host().step();
  // A tenth of the height of 150. Size and alignment are written into the caller's style, so they
  // can still be read after the frame.
  EXPECT_EQ(style.fontSize, 15);
  EXPECT_EQ(style.alignment, TextAnchor::MiddleCenter);
  const Image& img = gui.host().canvas();
  // 5 px in from the corner, well away from the centred text.
  EXPECT_TRUE(near(img.pixel(55, 55), Color::grey()));
  int lighter = 0;  // text pixels, lighter than the box and at most the light grey of the tint
  float brightest = 0;
  for (int y = 50; y < 200; ++y)
    for (int x = 50; x < 150; ++x) {
      const float v = img.pixel(x, y).r;
      // The box is 0.5, so 0.55 leaves its own pixels out. White text under a light grey tint
      // reaches 0.75 at most, and a brighter pixel would mean the tint was not applied.
      if (v > 0.55f) ++lighter;
      brightest = std::max(brightest, v);
    }
  EXPECT_GT(lighter, 10);
  EXPECT_NEAR(brightest, 0.75f, 0.02f);
}

TEST(UIEffectTest, CoverAndDownloadingOverlay) {
  test::GuiHost gui(800, 1280);
  Image red = Image::create(2, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) red.setPixel(x, y, Color::red());
  float f = 0;
  // `f` is captured by reference, so changing it later needs no new GUI function, just another
  // step.
  gui.setGui([&] {
    UIEffect::DrawBookCover({0, 0, 100, 100}, red, 6);
    UIEffect::DrawBookDownloading({200, 0, 100, 100}, red, f);
    UIEffect::DrawBookCover({400, 0, 100, 100}, Image(), 6);
  });
  gui.host().step();
  const Image& img = gui.host().canvas();
  // (3, 3) lies inside the 6 px passed as the last argument, where a frame would show.
  EXPECT_TRUE(near(img.pixel(3, 3), Color::red())) << "stretched to the edges: no frame";
  EXPECT_TRUE(near(img.pixel(250, 50), Color::black())) << "f = 0 draws nothing visible";
  EXPECT_TRUE(near(img.pixel(450, 50), Color::black())) << "no cover, nothing drawn";
  f = 1;
  gui.host().step();
  // At f = 1 the cover is blended at half strength over black, which halves the red.
  EXPECT_TRUE(near(gui.host().canvas().pixel(250, 50), Color{0.5f, 0, 0, 1}));
}

}  // namespace
}  // namespace lantai
