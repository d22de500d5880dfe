// Frames whose drawing does not change: the runtime still runs every step and pass, but rasterises and
// presents only a frame that differs from the last one presented, and the canvas then holds exactly what
// drawing the frame anew would give. Any change of a drawn value draws again: a rectangle, a tint, an
// image's pixels, a text (across or in a column), a text style, a clip, the background colour, or pixels
// written from outside.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Log.h"
#include "platform/GuiEvent.h"
#include "platform/ImmediateGui.h"
#include "platform/Runtime.h"
#include "platform/ScreenSwitch.h"
#include "platform/render/Canvas.h"

namespace lantai {
namespace {

// Opaque red alternates with half-transparent blue, so the result also depends on blending with
// what lies beneath.
Image checker(int w, int h) {
  Image img = Image::create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, (x + y) % 2 ? Color::red() : Color{0, 0, 1, 0.5f});
  return img;
}

// What one GUI pass draws; every field reaches the pixels.
struct Scene {
  // The rectangles below are relative to this group: the image at (5, 5) lands at (15, 15) on the
  // canvas.
  Rect group{10, 10, 180, 260};
  Color tint = Color::white();
  Color background = Color::white();
  Rect imageRect{5, 5, 60, 40};
  Image image = checker(8, 8);
  Rect textRect{0, 80, 180, 60};
  std::string text = "國色天香";
  // Built by a lambda called on the spot, so a plain Scene() is complete and tests can go back to
  // the defaults by assigning one.
  TextStyle style = [] {
    TextStyle s;
    s.fontSize = 24;
    s.normal.textColor = {1, 1, 0, 1};
    return s;
  }();
  // Ends at x = 180, exactly the group's right edge, so narrowing the group cuts it off.
  Rect columnRect{150, 0, 30, 150};
  std::string column = "「天下」";
  Rect boxRect{20, 160, 100, 60};
  TextStyle boxStyle = [] {
    TextStyle s;
    s.normal.background = checker(4, 4);
    // With a border of 1 the 4 by 4 background keeps a 2 by 2 centre to stretch. The border case
    // raises it to 2, where 2 + 2 uses up the whole image.
    s.border = {1, 1, 1, 1};
    return s;
  }();

  // The tints are global state of ImmediateGui, so they are set before drawing and put back to
  // white for whatever draws next.
  void draw() const {
    ImmediateGui::color() = tint;
    ImmediateGui::backgroundColor() = background;
    ImmediateGui::beginGroup(group);
    ImmediateGui::drawTexture(imageRect, image);
    ImmediateGui::label(textRect, text, style);
    ImmediateGui::verticalLabel(columnRect, column, style);
    ImmediateGui::box(boxRect, "", boxStyle);
    ImmediateGui::endGroup();
    ImmediateGui::color() = Color::white();
    ImmediateGui::backgroundColor() = Color::white();
  }
};

// Global because the screen factory creates the controller without a link to the test. A test
// changes it between frames and the next repaint picks it up.
Scene gScene;
int gPasses = 0;

class SceneController : public Controller {
 public:
  void onGUI() override {
    ++gPasses;
    // Every pass is counted but only Repaint draws, so the pass count shows that a frame ran even
    // when no pixel was touched.
    if (GuiEvent::current().type == EventType::Repaint) gScene.draw();
  }
};

class StillFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Runtime::reset();
    ScreenRegistry::clear();
    Runtime::setScreenSize(200, 300);
    // Must be back to the defaults before the first frame, since the tests edit this one scene.
    gScene = Scene();
    gPasses = 0;
    ScreenRegistry::add("Scene", [] {
      std::vector<std::unique_ptr<Controller>> v;
      v.push_back(std::make_unique<SceneController>());
      return v;
    });
    Runtime::startFirstScreen("Scene");
    // Counts presentations from the outside, to be compared with the runtime's own presentCount().
    Runtime::setPresentHook([this](Canvas&) { ++mHookCalls; });
  }
  void TearDown() override {
    Runtime::reset();
    ScreenRegistry::clear();
    Log::setEcho(true);
  }
  static void frame() { Runtime::frame(1.0f / 30, {}); }

  // The scene drawn at once on a canvas of its own, as every frame was drawn before frames were compared.
  static std::vector<uint8_t> drawnAnew() {
    // The same size as the runtime's canvas, so the two can be compared byte by byte.
    Canvas fresh(Runtime::screenWidth(), Runtime::screenHeight());
    Canvas& own = Runtime::canvas();
    // Redirects the GUI to the local canvas. The runtime's canvas is bound again before returning,
    // or later drawing would go to a destroyed object.
    ImmediateGui::bindCanvas(&fresh);
    fresh.clear(Color::black());
    // No frame is running here, so the repaint event is set by hand, and replaced by an empty
    // event once the pass is over.
    GuiEvent::current().type = EventType::Repaint;
    ImmediateGui::beginPass();
    gScene.draw();
    ImmediateGui::endPass();
    GuiEvent::current() = GuiEvent{};
    ImmediateGui::bindCanvas(&own);
    const Image& img = fresh.image();
    // Two pointers in braces select the vector's range constructor, which copies the pixels before
    // the local canvas goes away. At 4 bytes a pixel, 200 by 300 gives 240000 bytes.
    return {img.pixels(), img.pixels() + static_cast<size_t>(img.width()) * img.height() * 4};
  }
  static bool canvasIs(const std::vector<uint8_t>& want) {
    // as_const picks the read-only image(). The writable one is the way pixels are changed from
    // outside, and that has to draw the next frame again.
    const Image& img = std::as_const(Runtime::canvas()).image();
    // The size is compared first, so memcmp never runs past the shorter buffer.
    return want.size() == static_cast<size_t>(img.width()) * img.height() * 4 &&
           std::memcmp(img.pixels(), want.data(), want.size()) == 0;
  }

  int mHookCalls = 0;
};

TEST_F(StillFrame, AStillFrameRunsEveryPassButIsNeitherRasterisedNorPresented) {
  frame();
  EXPECT_EQ(Runtime::presentCount(), 1u);
  EXPECT_EQ(mHookCalls, 1);
  const uint64_t rasterised = Runtime::canvas().rasterisedFrames();
  gPasses = 0;
  for (int i = 0; i < 5; ++i) frame();
  // Five frames with two passes each.
  EXPECT_EQ(gPasses, 10) << "a layout and a repaint pass in every frame";
  EXPECT_EQ(Runtime::frameCount(), 6u);
  EXPECT_EQ(Runtime::presentCount(), 1u);
  EXPECT_EQ(mHookCalls, 1);
  EXPECT_EQ(Runtime::canvas().rasterisedFrames(), rasterised);
  // Skipping the drawing is only allowed if the pixels left from the first frame equal a full
  // redraw.
  EXPECT_TRUE(canvasIs(drawnAnew()));
}

TEST_F(StillFrame, EveryChangeThatReachesThePixelsDrawsAgain) {
  // Each case changes the default scene in one respect, and its name is added to a failure.
  const struct {
    const char* what;
    std::function<void(Scene&)> change;
  } cases[] = {
      {"image moved by a pixel", [](Scene& s) { s.imageRect.x += 1; }},
      {"image stretched", [](Scene& s) { s.imageRect.width += 3; }},
      {"tint",
       [](Scene& s) {
         s.tint = {1, 0.5f, 0.5f, 1};
       }},
      {"tint alpha", [](Scene& s) { s.tint.a = 0.6f; }},
      {"background colour of the box",
       [](Scene& s) {
         s.background = {0.2f, 1, 0.2f, 1};
       }},
      {"image pixels changed in place", [](Scene& s) { s.image.setPixel(3, 3, Color::cyan()); }},
      {"another image", [](Scene& s) { s.image = checker(6, 6); }},
      {"box background image changed in place",
       [](Scene& s) { s.boxStyle.normal.background.setPixel(0, 0, Color::white()); }},
      {"nine-slice border",
       [](Scene& s) {
         s.boxStyle.border = {2, 2, 2, 2};
       }},
      {"text", [](Scene& s) { s.text = "國色天香花"; }},
      {"text of the same length", [](Scene& s) { s.text = "天香國色"; }},
      {"text colour", [](Scene& s) { s.style.normal.textColor = Color::red(); }},
      {"vertical text", [](Scene& s) { s.column = "「天上」"; }},
      {"vertical text moved", [](Scene& s) { s.columnRect.x -= 2; }},
      {"font size", [](Scene& s) { s.style.fontSize = 26; }},
      {"font style", [](Scene& s) { s.style.fontStyle = FontStyle::Bold; }},
      {"alignment", [](Scene& s) { s.style.alignment = TextAnchor::MiddleRight; }},
      {"word wrap in a narrow box",
       [](Scene& s) {
         // Both lines are needed: four characters at size 24 take about 96, which fits the
         // original width of 180, so wrapping alone would change nothing.
         s.textRect.width = 50;
         s.style.wordWrap = true;
       }},
      {"content offset",
       [](Scene& s) {
         s.style.contentOffset = {0, 2};
       }},
      {"padding",
       [](Scene& s) {
         s.style.padding = {4, 0, 0, 0};
       }},
      {"text clipped to its box",
       [](Scene& s) {
         // Half the font size, so clipping has something to cut.
         s.textRect.height = 12;
         s.style.clipping = TextClipping::Clip;
       }},
      {"group clip narrowed", [](Scene& s) { s.group.width = 40; }},
      {"group moved", [](Scene& s) { s.group.y += 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Back to the defaults, so the changes do not add up from case to case.
    gScene = Scene();
    // The first frame shows the scene restored from the previous case, the second stands still.
    // The count taken next is therefore a settled base.
    frame();
    frame();
    const uint64_t before = Runtime::presentCount();
    const std::vector<uint8_t> old = drawnAnew();
    c.change(gScene);
    const std::vector<uint8_t> now = drawnAnew();
    // Guards the table itself: a case that altered no pixel would say nothing about whether a
    // redraw was needed.
    EXPECT_TRUE(old != now) << "the change shows in the pixels";
    frame();
    EXPECT_EQ(Runtime::presentCount(), before + 1);
    EXPECT_TRUE(canvasIs(now));
    frame();
    EXPECT_EQ(Runtime::presentCount(), before + 1) << "and the changed frame, once shown, stands still";
  }
}

TEST_F(StillFrame, PixelsWrittenOutsideAFrameAndANewPresenterDrawAgain) {
  frame();
  // The scene stays the same, so comparing what the controllers draw would miss this write. The
  // next frame must still replace the pixel.
  Runtime::canvas().image().setPixel(100, 100, Color::cyan());
  frame();
  EXPECT_EQ(Runtime::presentCount(), 2u);
  EXPECT_TRUE(canvasIs(drawnAnew()));

  int newHook = 0;
  // Nothing in the scene changes, but a new hook has no picture yet, so the unchanged frame must
  // be presented once more, and only once.
  Runtime::setPresentHook([&](Canvas&) { ++newHook; });
  frame();
  EXPECT_EQ(newHook, 1) << "a presenter that has shown nothing gets the frame";
  frame();
  EXPECT_EQ(newHook, 1);
}

TEST_F(StillFrame, AnImageFreedAndAnotherMadeInItsPlaceDrawsAgain) {
  // The same size and place, often the same address: only its version tells the two apart.
  frame();
  for (int i = 0; i < 20; ++i) {
    // Released before the next image is created, so that the allocator can hand out the same
    // memory again.
    gScene.image = Image();
    Image next = Image::create(8, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        next.setPixel(x, y, Color{0, 1, 0, 0.1f * static_cast<float>(i % 10) + 0.05f});
    // The alpha runs from 0.05 to 0.95 in steps of 0.1 and then starts over, so two neighbouring
    // rounds never have the same pixels.
    gScene.image = next;
    const uint64_t before = Runtime::presentCount();
    frame();
    ASSERT_EQ(Runtime::presentCount(), before + 1) << i;
    ASSERT_TRUE(canvasIs(drawnAnew())) << i;
  }
}

}  // namespace
}  // namespace lantai
