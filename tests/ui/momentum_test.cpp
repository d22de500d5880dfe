// The glide of a list after a flick.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/Momentum.h"

namespace lantai {
namespace {

// A finger moving `speed` pixels a second for `seconds` at `fps`, lifting at once; then the glide run to
// its end. The distance of the glide.
float glide(float speed, double seconds, int fps) {
  Momentum m;
  const double dt = 1.0 / fps;
  double t = 0;
  for (int i = 0; i < static_cast<int>(seconds * fps + 0.5); ++i) {
    t += dt;
    m.track(static_cast<float>(speed * dt), t);
  }
  m.release(t);
  float moved = m.step(static_cast<float>(dt), t);
  EXPECT_EQ(moved, 0) << "nothing moves in the frame of the release";
  for (int i = 0; i < fps * 10 && m.moving(); ++i) {
    t += dt;
    moved += m.step(static_cast<float>(dt), t);
  }
  EXPECT_FALSE(m.moving()) << "the glide ends";
  return moved;
}

TEST(Momentum, GlideFollowsTheFingersSpeedWhateverTheFrameRate) {
  // v * tau, less the part below the stopping speed.
  const float expected = 1000 * Momentum::kTimeConstant - Momentum::kStopSpeed * Momentum::kTimeConstant;
  for (int fps : {30, 60}) {
    SCOPED_TRACE(fps);
    EXPECT_NEAR(glide(1000, 0.3, fps), expected, 2);
    EXPECT_NEAR(glide(-1000, 0.3, fps), -expected, 2) << "either way";
  }
  EXPECT_GT(glide(3000, 0.3, 30), 2.5f * glide(1000, 0.3, 30)) << "a faster flick goes farther";
}

TEST(Momentum, FingerThatRestsOrPressesAgainLeavesNoGlide) {
  Momentum m;
  double t = 0;
  for (int i = 0; i < 9; ++i) m.track(30, t += 1.0 / 30);
  // It rests for 0.2 s (drags of no movement), then lifts.
  for (int i = 0; i < 6; ++i) m.track(0, t += 1.0 / 30);
  m.release(t);
  EXPECT_FALSE(m.moving());

  for (int i = 0; i < 9; ++i) m.track(30, t += 1.0 / 30);
  m.release(t);
  ASSERT_TRUE(m.moving());
  EXPECT_NEAR(m.velocity(), 900, 1);
  m.stop();  // a press
  EXPECT_EQ(m.step(1.0f / 30, t + 1.0 / 30), 0);
}

}  // namespace
}  // namespace lantai
