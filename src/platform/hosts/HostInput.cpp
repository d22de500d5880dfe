/*
 * Collects input as events in one queue and passes them to the runtime a frame at a time. Pointer
 * and finger input both end in pointer(), and a frame gets what had been queued when runFrame()
 * began. FrameClock turns a host's timestamps into capped frame times.
 */
#include "platform/hosts/HostInput.h"

#include <algorithm>
#include <utility>

#include "platform/hosts/HandOver.h"

namespace lantai {

bool HostInput::pointer(InputEvent::Kind kind, Vec2 at) {
  queue({kind, at});
  return kind != InputEvent::Kind::PointerMove;
}

bool HostInput::finger(int64_t id, Touch phase, Vec2 at) {
  // A second finger's Start fails this test and then the id check below, so it is dropped: with
  // finger 7 down, finger 8 has no effect until 7 lifts and 8 touches anew.
  if (phase == Touch::Start && !mFingerDown) {
    mFingerDown = true;
    mFinger = id;
  } else if (!mFingerDown || id != mFinger) {
    return false;
  }
  if (phase == Touch::End) mFingerDown = false;
  return pointer(phase == Touch::Start ? InputEvent::Kind::PointerDown
                 : phase == Touch::End ? InputEvent::Kind::PointerUp
                                       : InputEvent::Kind::PointerMove,
                 at);
}

bool HostInput::key(KeyCode key, bool down, bool repeat) {
  if (down && repeat && key == KeyCode::Escape) return false;
  queue({down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, {}, key});
  return true;
}

void HostInput::keyPress(KeyCode key) {
  queue({InputEvent::Kind::KeyDown, {}, key});
  queue({InputEvent::Kind::KeyUp, {}, key});
}

void HostInput::wheel(float notches) {
  InputEvent event{InputEvent::Kind::Wheel};
  event.wheel = notches;
  queue(event);
}

void HostInput::text(const std::string& typed, bool replace) {
  InputEvent event{InputEvent::Kind::Text};
  event.text = typed;
  event.replaceText = replace;
  queue(event);
}

void HostInput::queue(const InputEvent& event) {
  mQueued.push_back(event);
}

void HostInput::runFrame(float dt) {
  // Taken first: what arrives while the frame runs belongs to the next one.
  const std::vector<InputEvent> events = std::exchange(mQueued, {});
  // Files another process hands over arrive as drops do, between frames.
  HandOver::poll();
  Runtime::frame(dt, events);
}

void FrameClock::start(double nowMs) {
  mStarted = true;
  mLast = nowMs;
}

float FrameClock::tick(double nowMs) {
  if (!mStarted) {
    start(nowMs);
    return kFirstFrameTime;
  }
  // A gap of 2000 ms gives 1/3 s, and as the last time still moves to now, the rest is never made
  // up.
  const float dt = std::min(static_cast<float>((nowMs - mLast) / 1000.0), kMaxFrameTime);
  mLast = nowMs;
  return dt;
}

}  // namespace lantai
