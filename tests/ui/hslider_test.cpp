// The slider driven by real pointer events on the headless host.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/GuiEvent.h"
#include "ui/HSlider.h"
#include "ui_gui_host.h"

namespace lantai {
namespace {

// The knob is 40 px wide and its centre travels along the groove from x = 100 to 600. With the
// range 0 .. 10 used by most tests, one unit of value is therefore 50 px. `reports` collects what
// the slider passes to its callback, in order.
class HSliderTest : public ::testing::Test {
 protected:
  // 500 px wide, 40 px high, at (100, 600).
  const Rect r{100, 600, 500, 40};

  // Can be called again within a test: the GUI function reads `slider` through `this`, so it draws
  // the new one. `reports` is not emptied here, so a test that counts after a second call clears
  // it first.
  void make(float v, float min, float max) {
    slider = std::make_unique<HSlider>(v, min, max);
    slider->onValueChanged = [this](float f) { reports.push_back(f); };
    gui.setGui([this] { slider->draw(r, Image(), Image()); });
    gui.host().step();  // the first repaint places the knob
  }
  // Taken from the rectangle the slider last drew, so it is meaningful after a step and moves
  // along during a drag.
  float knobX() const { return slider->mBtnRect.x + slider->mBtnRect.width / 2; }
  float knobY() const { return slider->mBtnRect.y + slider->mBtnRect.height / 2; }

  test::GuiHost gui{800, 1280};
  std::unique_ptr<HSlider> slider;
  std::vector<float> reports;
};

TEST_F(HSliderTest, DragMovesByTheDistanceAtFullWidthPerRange) {
  make(5, 0, 10);
  EXPECT_FLOAT_EQ(knobX(), 350);
  // 50 px of the 500 px groove is a tenth of the range, so 5 becomes 6.
  gui.host().drag(knobX(), knobY(), knobX() + 50, knobY(), 0.2);
  EXPECT_NEAR(slider->curValue, 6, 1e-4);
  ASSERT_FALSE(reports.empty());
  EXPECT_FLOAT_EQ(reports.back(), slider->curValue);
  EXPECT_FALSE(slider->mMouseDown);
}

TEST_F(HSliderTest, DragPastTheEndStopsThereAndReportsItOnce) {
  make(5, 0, 10);
  // The target is 190 px beyond the groove's right end at 600. Moves made out there keep the value
  // at 10 and must not report it again. Exact comparison works because the value is the limit
  // itself.
  gui.host().drag(knobX(), knobY(), 790, knobY(), 0.5);
  EXPECT_EQ(slider->curValue, 10);
  EXPECT_EQ(std::count(reports.begin(), reports.end(), 10.0f), 1);
  EXPECT_EQ(reports.back(), 10);
}

TEST_F(HSliderTest, TapOnTheGrooveMovesTheKnobThereAndADragGoesOnFromIt) {
  // Value = (x - 100) / 500 * 10, so 475 gives 7.5. 85 and 615 lie 15 px outside the groove,
  // within the knob's half width of 20, and are held to 0 and 10.
  struct Case {
    float x;  // pixels; the groove is 100 .. 600
    float value;
  } cases[] = {{150, 1}, {475, 7.5f}, {85, 0}, {615, 10}};  // the knob's half beyond each end counts too
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // A fresh slider at 5 makes each tap a real change, so exactly one report is due.
    make(5, 0, 10);
    reports.clear();
    gui.host().tap(c.x, knobY());
    EXPECT_NEAR(slider->curValue, c.value, 1e-4);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_NEAR(slider->mBtnRect.x + 20, 100 + 50 * c.value, 1e-3) << "the knob is drawn where it went";
  }
  make(5, 0, 10);
  gui.host().drag(150, knobY(), 200, knobY(), 0.3);
  EXPECT_NEAR(slider->curValue, 2, 1e-4) << "the press put it at 1, the drag moved it on by 50 px";
  reports.clear();
  // y = 570 is 30 px above the slider's top edge, and x = 50 is farther from the groove's end than
  // the knob's half width.
  gui.host().tap(300, 600 - 30);  // above the groove
  gui.host().tap(50, knobY());    // left of it
  EXPECT_TRUE(reports.empty());
}

TEST_F(HSliderTest, DragGoesOnOutsideTheRectangleUntilReleased) {
  make(5, 0, 10);
  HeadlessHost& host = gui.host();
  host.press(knobX(), knobY());
  host.step();
  // Height plays no part once the drag has begun; the 25 px sideways give half a unit.
  host.moveTo(knobX() + 25, 900);  // below the slider
  host.step();
  EXPECT_NEAR(slider->curValue, 5.5, 1e-4);
  host.release(knobX() + 25, 900);
  host.step();
  EXPECT_FALSE(slider->mMouseDown);
  const size_t count = reports.size();
  // After the release, a press that starts outside the slider must not pick the old drag up again.
  host.press(150, 1000);
  host.step();
  host.moveTo(600, 1000);
  host.step();
  EXPECT_EQ(reports.size(), count);
}

TEST_F(HSliderTest, OutOfRangeValueIsPulledBackAndReported) {
  make(30, 10, 50);
  // Writing the field checks nothing. The next frame's draw pulls 60 back to 50, and comparing the
  // whole vector demands a single report.
  slider->curValue = 60;
  gui.host().step();
  EXPECT_EQ(slider->curValue, 50);
  EXPECT_EQ(reports, std::vector<float>{50});
}

TEST_F(HSliderTest, FramesWithoutPointerInputChangeNothing) {
  make(5, 0, 10);
  gui.host().step(10);
  gui.host().key(KeyCode::Right);
  EXPECT_EQ(slider->curValue, 5);
  EXPECT_TRUE(reports.empty());
}

TEST_F(HSliderTest, KnobSitsOnTheEndsOfTheRange) {
  make(0, 0, 10);
  // The centre, not the edge, sits on the end of the range, so the knob overhangs the rectangle by
  // 20 px on either side.
  EXPECT_EQ(slider->mBtnRect, (Rect{100 - 20, 600, 40, 40}));
  slider->curValue = 10;
  gui.host().step();
  EXPECT_EQ(slider->mBtnRect, (Rect{100 + 500 - 20, 600, 40, 40}));
}

TEST_F(HSliderTest, EmptyRangeKeepsTheKnobLeftAndTheValue) {
  // With min equal to max the span is 0, and a position or value worked out by dividing by it
  // would not be a number.
  make(3, 3, 3);
  EXPECT_EQ(slider->mBtnRect.x, 100 - 20);
  gui.host().drag(knobX(), knobY(), knobX() + 200, knobY(), 0.2);
  EXPECT_EQ(slider->curValue, 3);
  EXPECT_TRUE(reports.empty());
}

TEST_F(HSliderTest, TextFormDrawsTheKnobInTheFrontColour) {
  make(5, 0, 10);
  gui.setGui([this] { slider->draw(r, "a", "", ""); });
  // The canvas still shows the image form until another frame is drawn.
  gui.host().step();
  // The knob's centre, away from its small text, shows the scheme's front colour.
  const Color c = gui.host().canvas().pixel(static_cast<int>(knobX()) - 14, static_cast<int>(knobY()));
  const Color front = UIStyles::scheme.frontColor;
  EXPECT_NEAR(c.r, front.r, 0.02);
  EXPECT_NEAR(c.g, front.g, 0.02);
  EXPECT_NEAR(c.b, front.b, 0.02);
}

TEST_F(HSliderTest, TextFormKeepsItsEndWordsClearOfTheKnobInEveryScheme) {
  // The words at the ends and the caption on the knob, each a full block (█) so its colour is easy to
  // read: the end words stay visible with the knob at either end, the caption stands out on the knob.
  const std::string block = "\xE2\x96\x88";
  for (int scheme = 0; scheme < UIStyles::kSchemeCount; ++scheme) {
    SCOPED_TRACE(scheme);
    UIStyles::selectScheme(scheme);
    for (float value : {0.0f, 10.0f}) {
      make(value, 0, 10);
      gui.setGui([this, block] { slider->draw(r, block, block, block); });
      gui.host().step();
      const Rect knob = slider->mBtnRect;
      // The text form gives the knob a shorter way than the image form: its edges stay within 120
      // .. 580, where the other reaches 80 and 620. The 1e-3 allows for float rounding.
      EXPECT_FALSE(knob.x < 100 + 20 - 1e-3) << "the left word's square (80 .. 120) is clear";
      EXPECT_FALSE(knob.xMax() > 600 - 20 + 1e-3) << "the right word's square (580 .. 620) is clear";
      const Color front = UIStyles::scheme.frontColor;
      const Color onKnob =
          gui.host().canvas().pixel(static_cast<int>(knob.center().x), static_cast<int>(knob.center().y));
      // The full block covers the knob's centre, so this pixel has the caption's colour. The three
      // channel differences are summed: 0.11 in each would pass.
      EXPECT_GT(std::abs(onKnob.r - front.r) + std::abs(onKnob.g - front.g) + std::abs(onKnob.b - front.b),
                0.3)
          << "the caption differs from the knob";
    }
  }
  // The scheme is static and would otherwise carry over into later tests.
  UIStyles::selectScheme(0);
}

}  // namespace
}  // namespace lantai
