// The input rules every host shares: the primary finger, the back key that does not repeat, the queue
// that each frame takes once, and the frame time of a host on the real clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Log.h"
#include "platform/GuiEvent.h"
#include "platform/Runtime.h"
#include "platform/ScreenSwitch.h"
#include "platform/hosts/HostInput.h"

namespace lantai {
namespace {

// Records the pointer and key events of the GUI passes, and the frame time.
class InputRecorder : public Controller {
 public:
  static inline std::vector<std::string> seen;
  static inline float dt = 0;

  void update() override { dt = Runtime::deltaTime(); }
  void onGUI() override {
    const GuiEvent& e = GuiEvent::current();
    const std::string at =
        " " + std::to_string(int(e.mousePosition.x)) + " " + std::to_string(int(e.mousePosition.y));
    if (e.type == EventType::MouseDown) seen.push_back("down" + at);
    if (e.type == EventType::MouseDrag) seen.push_back("drag" + at);
    if (e.type == EventType::MouseUp) seen.push_back("up" + at);
    if (e.type == EventType::KeyDown) seen.push_back("key " + std::to_string(static_cast<int>(e.keyCode)));
  }
};

class HostInputRules : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Runtime::reset();
    ScreenRegistry::clear();
    ScreenRegistry::add("Input", [] {
      std::vector<std::unique_ptr<Controller>> v;
      v.push_back(std::make_unique<InputRecorder>());
      return v;
    });
    InputRecorder::seen.clear();
    Runtime::setScreenSize(200, 300);
    Runtime::startFirstScreen("Input");
  }
  void TearDown() override {
    Runtime::reset();
    ScreenRegistry::clear();
    Log::setEcho(true);
  }
  std::vector<std::string> frame(float dt = 1.0f / 30) {
    input.runFrame(dt);
    return std::exchange(InputRecorder::seen, {});
  }
  HostInput input;
};

using Seen = std::vector<std::string>;
using Touch = HostInput::Touch;

TEST_F(HostInputRules, TheFirstFingerDownIsThePointerUntilItLifts) {
  struct Step {
    int64_t finger;
    Touch phase;
    Vec2 at;
    bool answersAtOnce;
  } steps[] = {
      {7, Touch::Start, {10, 20}, true},
      {8, Touch::Start, {90, 90}, false},  // a second finger while the first is down
      {8, Touch::Move, {91, 91}, false},
      {7, Touch::Move, {30, 40}, false},  // queued, but waits for the frame's time
      {8, Touch::End, {92, 92}, false},
      {7, Touch::End, {30, 40}, true},
      {8, Touch::Move, {93, 93}, false},  // the second finger never became the pointer
      {9, Touch::Start, {50, 60}, true},  // the next finger down does
  };
  for (const Step& s : steps)
    EXPECT_EQ(input.finger(s.finger, s.phase, s.at), s.answersAtOnce) << s.finger << " " << int(s.phase);
  EXPECT_EQ(frame(), (Seen{"down 10 20", "drag 30 40", "up 30 40", "down 50 60"}));
  EXPECT_EQ(frame(), Seen{});  // each event arrives in one frame only
}

TEST_F(HostInputRules, AHeldBackKeyDoesNotRepeatOtherKeysDo) {
  EXPECT_TRUE(input.key(KeyCode::Escape, true));
  EXPECT_FALSE(input.key(KeyCode::Escape, true, true));
  EXPECT_TRUE(input.key(KeyCode::Escape, false));
  EXPECT_TRUE(input.key(KeyCode::PageDown, true, true));
  EXPECT_EQ(frame(), (Seen{"key " + std::to_string(int(KeyCode::Escape)),
                           "key " + std::to_string(int(KeyCode::PageDown))}));
  // A press within one frame: down and up, so the key is not left held.
  input.keyPress(KeyCode::Escape);
  EXPECT_EQ(frame(), Seen{"key " + std::to_string(int(KeyCode::Escape))});
  frame();
  EXPECT_FALSE(Input::getKey(KeyCode::Escape));
}

TEST_F(HostInputRules, TheFrameClockCapsAStallAndStartsAtASixtiethOfASecond) {
  FrameClock clock;
  EXPECT_FALSE(clock.started());
  EXPECT_FLOAT_EQ(clock.tick(500), FrameClock::kFirstFrameTime);
  EXPECT_TRUE(clock.started());
  EXPECT_FLOAT_EQ(clock.tick(550), 0.05f);
  EXPECT_FLOAT_EQ(clock.tick(10550), FrameClock::kMaxFrameTime);  // ten seconds away
  EXPECT_DOUBLE_EQ(clock.lastMs(), 10550);
  clock.start(20000);
  EXPECT_FLOAT_EQ(clock.tick(20020), 0.02f);
  // The runtime gets the time the host hands on.
  frame(clock.tick(20053));
  EXPECT_FLOAT_EQ(InputRecorder::dt, 0.033f);
}

}  // namespace
}  // namespace lantai
