#pragma once
// The input every host hands to the runtime, by the same rules whatever device it comes from: each host
// maps its own events (SDL's, the page's, a script's) to the calls below, and the queue runs with the
// next frame. A host on the real clock takes its frame time from a FrameClock.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Runtime.h"

namespace lantai {

class HostInput {
 public:
  enum class Touch { Start, Move, End };

  // Mouse (or scripted) pointer input at canvas pixels from the top-left. True for a press or release:
  // input that wants its frame at once (a move waits for the frame's time, so a drag runs at the target
  // frame rate, not at the rate of the device).
  bool pointer(InputEvent::Kind kind, Vec2 at);
  // A finger of a touch screen: the first finger down is the primary pointer until it lifts; the others
  // are dropped. True when queued as a press or release.
  bool finger(int64_t id, Touch phase, Vec2 at);
  // A key going down or up; false when dropped: a held back key does not repeat (one press goes back
  // one screen, not several).
  bool key(KeyCode key, bool down, bool repeat = false);
  // A key pressed and released within one frame (the browser's back action, a script's key).
  void keyPress(KeyCode key);
  // The wheel in notches, positive towards the user (the content moves up).
  void wheel(float notches);
  // Text for the entry shown: typed (inserted at its end), or its whole new value (a browser's input
  // element, which edits the value itself).
  void text(const std::string& typed, bool replace = false);
  void queue(const InputEvent& event);

  // Runs one frame of the runtime with the input queued so far.
  void runFrame(float dt);

 private:
  std::vector<InputEvent> mQueued;
  bool mFingerDown = false;
  int64_t mFinger = 0;
};

// The frame time of a host on the real clock, in milliseconds of its own clock.
class FrameClock {
 public:
  // The longest frame time handed on: after a stall (a hidden page, a busy machine, a debugger) the
  // animations step on as after a slow frame instead of jumping to their end.
  static constexpr float kMaxFrameTime = 1.0f / 3.0f;
  // The first frame's time when nothing ran before it.
  static constexpr float kFirstFrameTime = 1.0f / 60.0f;

  void start(double nowMs);
  bool started() const { return mStarted; }
  double lastMs() const { return mLast; }
  // The time since the last frame in seconds, at most kMaxFrameTime; it becomes the last frame.
  float tick(double nowMs);

 private:
  bool mStarted = false;
  double mLast = 0;
};

}  // namespace lantai
