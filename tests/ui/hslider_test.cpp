// The slider driven by real pointer events on the headless host.
#include <gtest/gtest.h>

#include <vector>

#include "platform/GuiEvent.h"
#include "ui/HSlider.h"
#include "ui_gui_host.h"

namespace lantai {
namespace {

class HSliderTest : public ::testing::Test {
 protected:
  // 500 px wide, 40 px high, at (100, 600).
  const Rect r{100, 600, 500, 40};

  void make(float v, float min, float max) {
    slider = std::make_unique<HSlider>(v, min, max);
    slider->onValueChanged = [this](float f) { reports.push_back(f); };
    gui.setGui([this] { slider->draw(r, Image(), Image()); });
    gui.host().step();  // the first repaint places the knob
  }
  float knobX() const { return slider->mBtnRect.x + slider->mBtnRect.width / 2; }
  float knobY() const { return slider->mBtnRect.y + slider->mBtnRect.height / 2; }

  test::GuiHost gui{800, 1280};
  std::unique_ptr<HSlider> slider;
  std::vector<float> reports;
};

TEST_F(HSliderTest, DragMovesByTheDistanceAtFullWidthPerRange) {
  make(5, 0, 10);
  EXPECT_FLOAT_EQ(knobX(), 350);
  gui.host().drag(knobX(), knobY(), knobX() + 50, knobY(), 0.2);
  EXPECT_NEAR(slider->curValue, 6, 1e-4);
  ASSERT_FALSE(reports.empty());
  EXPECT_FLOAT_EQ(reports.back(), slider->curValue);
  EXPECT_FALSE(slider->mMouseDown);
}

TEST_F(HSliderTest, DragPastTheEndStopsThereAndReportsItOnce) {
  make(5, 0, 10);
  gui.host().drag(knobX(), knobY(), 790, knobY(), 0.5);
  EXPECT_EQ(slider->curValue, 10);
  EXPECT_EQ(std::count(reports.begin(), reports.end(), 10.0f), 1);
  EXPECT_EQ(reports.back(), 10);
}

TEST_F(HSliderTest, PressOffTheKnobDoesNothing) {
  make(5, 0, 10);
  gui.host().drag(150, knobY(), 450, knobY(), 0.3);  // on the groove, left of the knob
  EXPECT_EQ(slider->curValue, 5);
  EXPECT_TRUE(reports.empty());
}

TEST_F(HSliderTest, DragGoesOnOutsideTheRectangleUntilReleased) {
  make(5, 0, 10);
  HeadlessHost& host = gui.host();
  host.press(knobX(), knobY());
  host.step();
  host.moveTo(knobX() + 25, 900);  // below the slider
  host.step();
  EXPECT_NEAR(slider->curValue, 5.5, 1e-4);
  host.release(knobX() + 25, 900);
  host.step();
  EXPECT_FALSE(slider->mMouseDown);
  const size_t count = reports.size();
  host.press(150, 1000);
  host.step();
  host.moveTo(600, 1000);
  host.step();
  EXPECT_EQ(reports.size(), count);
}

TEST_F(HSliderTest, OutOfRangeValueIsPulledBackAndReported) {
  make(30, 10, 50);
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
  EXPECT_EQ(slider->mBtnRect, (Rect{100 - 20, 600, 40, 40}));
  slider->curValue = 10;
  gui.host().step();
  EXPECT_EQ(slider->mBtnRect, (Rect{100 + 500 - 20, 600, 40, 40}));
}

TEST_F(HSliderTest, EmptyRangeKeepsTheKnobLeftAndTheValue) {
  make(3, 3, 3);
  EXPECT_EQ(slider->mBtnRect.x, 100 - 20);
  gui.host().drag(knobX(), knobY(), knobX() + 200, knobY(), 0.2);
  EXPECT_EQ(slider->curValue, 3);
  EXPECT_TRUE(reports.empty());
}

TEST_F(HSliderTest, TextFormDrawsTheKnobInTheFrontColour) {
  make(5, 0, 10);
  gui.setGui([this] { slider->draw(r, "a", "", ""); });
  gui.host().step();
  // The knob's centre, away from its small text, shows the scheme's front colour.
  const Color c = gui.host().canvas().pixel(static_cast<int>(knobX()) - 14, static_cast<int>(knobY()));
  const Color front = UIStyles::scheme.frontColor;
  EXPECT_NEAR(c.r, front.r, 0.02);
  EXPECT_NEAR(c.g, front.g, 0.02);
  EXPECT_NEAR(c.b, front.b, 0.02);
}

}  // namespace
}  // namespace lantai
