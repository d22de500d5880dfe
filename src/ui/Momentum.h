#pragma once
// The glide of a scrolled list after the finger lets go: the list goes on at the speed the finger had over
// its last movements and slows down until it stops, as lists on a phone do. The owner feeds it the drag's
// movements, tells it of the release, and moves the list by what step() hands back once a frame.
#include <deque>

namespace lantai {

class Momentum {
 public:
  // The content moved by `delta` pixels (the list's offset change) at time `now` (seconds).
  void track(float delta, double now);
  // The finger lifted at `now`: the glide starts at the speed of the last movements (none when the finger
  // rested before it lifted).
  void release(double now);
  // A press stops the glide at once.
  void stop();
  // The movement for a frame of `dt` seconds ending at `now` while gliding; 0 at rest. The glide starts
  // with the frame after the release: the release's own frame showed where the finger left the list.
  float step(float dt, double now);
  bool moving() const { return mVelocity != 0; }
  float velocity() const { return mVelocity; }

  // Speeds below this (pixels a second) end the glide.
  static constexpr float kStopSpeed = 20;
  // The speed falls by e in this many seconds.
  static constexpr float kTimeConstant = 0.325f;
  // Movements older than this at the release do not count towards its speed.
  static constexpr double kWindow = 0.1;

 private:
  void forgetBefore(double now);
  struct Sample {
    double at;
    float delta;
  };
  std::deque<Sample> mSamples;
  float mVelocity = 0;
  double mReleasedAt = 0;
};

}  // namespace lantai
