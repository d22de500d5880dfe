// The frame runtime: the order of one frame, GUI events per input, screen switches and persistence of a
// kept controller, input state and exceptions in steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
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

// One list for all recorders: every callback appends "name.step", so a single comparison checks
// the order across controllers. It lives outside the controllers because the destroy entries must
// outlast the objects that wrote them.
std::vector<std::string> gCalls;

// The switch has no default label, so a compiler with switch warnings can point out an enumerator
// added later. A value that matches no case gives "?", which shows up as a mismatch in the
// compared lists.
std::string eventName(EventType t) {
  switch (t) {
    case EventType::Layout:
      return "Layout";
    case EventType::Repaint:
      return "Repaint";
    case EventType::MouseDown:
      return "MouseDown";
    case EventType::MouseUp:
      return "MouseUp";
    case EventType::MouseDrag:
      return "MouseDrag";
    case EventType::KeyDown:
      return "KeyDown";
    case EventType::ScrollWheel:
      return "ScrollWheel";
    case EventType::TextInput:
      return "TextInput";
    case EventType::Ignore:
      return "Ignore";
  }
  return "?";
}

// Test controller that writes down each lifecycle call. In update and onGUI the entry is written
// before the test's hook runs, so a hook that throws still leaves its entry in the list.
class Recorder : public Controller {
 public:
  explicit Recorder(std::string name) : mName(std::move(name)) {}
  void awake() override { gCalls.push_back(mName + ".awake"); }
  void start() override { gCalls.push_back(mName + ".start"); }
  void update() override {
    gCalls.push_back(mName + ".update");
    if (onUpdate) onUpdate();
  }
  void onGUI() override {
    // The type is read before the hook runs, because a control drawn in the hook may use the event
    // and turn it into Ignore.
    gCalls.push_back(mName + "." + eventName(GuiEvent::current().type));
    if (onGui) onGui();
  }
  void onDestroy() override { gCalls.push_back(mName + ".destroy"); }
  void onApplicationQuit() override { gCalls.push_back(mName + ".quit"); }
  // Both hooks are empty unless a test sets them, which it can do only after startFirstScreen has
  // created the controller. They often capture locals by reference, so those must live as long as
  // frames are run.
  std::function<void()> onUpdate;
  std::function<void()> onGui;

 private:
  std::string mName;
};

// Filled by push_back because an initializer list can only be copied from, and unique_ptr cannot
// be copied. The registered screen factories call this on each load, so a screen gets fresh
// controllers every time.
std::vector<std::unique_ptr<Controller>> make(std::initializer_list<const char*> names) {
  std::vector<std::unique_ptr<Controller>> out;
  for (const char* n : names) out.push_back(std::make_unique<Recorder>(n));
  return out;
}

// Runtime, ScreenRegistry and gCalls are static state shared by the whole test process, so each
// test resets them on the way in, and the runtime and the registry again on the way out.
class RuntimeFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Runtime::reset();
    ScreenRegistry::clear();
    gCalls.clear();
    ScreenRegistry::add("A", [] { return make({"a1", "a2"}); });
    ScreenRegistry::add("B", [] { return make({"b1", "b2"}); });
    // The height of 300 enters the expected values: the input test turns a top-left y of 20 into
    // 300 - 20 = 280.
    Runtime::setScreenSize(200, 300);
  }
  void TearDown() override {
    Runtime::reset();
    ScreenRegistry::clear();
    Log::setEcho(true);
  }
  static void frame(const std::vector<InputEvent>& events = {}) { Runtime::frame(1.0f / 30, events); }
  // The index follows the runtime's current order, which changes with the screen and with kept
  // controllers. at() throws on a bad index, and the pointer is good only until the controller is
  // destroyed.
  static Recorder* get(size_t i) { return dynamic_cast<Recorder*>(Runtime::controllers().at(i)); }
  // Empties the list as it hands it over, so each expectation covers just the calls since the
  // previous take().
  static std::vector<std::string> take() {
    auto out = gCalls;
    gCalls.clear();
    return out;
  }
};

using Calls = std::vector<std::string>;

TEST_F(RuntimeFrame, FirstScreenCreatesAllThenStartsAllAndAFrameWithoutInputHasTwoPasses) {
  Runtime::startFirstScreen("A");
  // All awakes come before the first start, so a start may rely on what any other controller set
  // up in its awake.
  EXPECT_EQ(take(), (Calls{"a1.awake", "a2.awake", "a1.start", "a2.start"}));
  EXPECT_EQ(Runtime::currentScreen(), "A");
  frame();
  // The frame goes step by step and not controller by controller: everyone updates, then everyone
  // gets Layout, then everyone gets Repaint.
  EXPECT_EQ(take(), (Calls{"a1.update", "a2.update", "a1.Layout", "a2.Layout", "a1.Repaint", "a2.Repaint"}));
  EXPECT_EQ(Runtime::frameCount(), 1u);
  EXPECT_NEAR(Runtime::time(), 1.0 / 30, 1e-6);
  EXPECT_FLOAT_EQ(Runtime::deltaTime(), 1.0f / 30);
}

TEST_F(RuntimeFrame, EveryQueuedInputGetsALayoutEventAndItsOwnEvent) {
  ScreenRegistry::add("One", [] { return make({"c"}); });
  Runtime::startFirstScreen("One");
  take();
  // Holds copies of the events, because current() describes another event by the time the frame
  // has returned.
  std::vector<GuiEvent> seen;
  get(0)->onGui = [&] { seen.push_back(GuiEvent::current()); };
  frame({{InputEvent::Kind::PointerDown, {10, 20}},
         {InputEvent::Kind::PointerMove, {15, 30}},
         {InputEvent::Kind::PointerUp, {15, 30}},
         {InputEvent::Kind::PointerMove, {50, 50}},  // not held: no event
         {InputEvent::Kind::KeyDown, {}, KeyCode::Escape},
         {InputEvent::Kind::KeyUp, {}, KeyCode::Escape}});
  EXPECT_EQ(take(), (Calls{"c.update", "c.Layout", "c.MouseDown", "c.Layout", "c.MouseDrag", "c.Layout",
                           "c.MouseUp", "c.Layout", "c.KeyDown", "c.Layout", "c.Repaint"}));
  // Down, drag, up and key down give a Layout and their own event each, which makes 8. The closing
  // Layout and Repaint make it 10. The move without a press and the key release add nothing.
  ASSERT_EQ(seen.size(), 10u);
  EXPECT_EQ(seen[1].mousePosition, (Vec2{10, 20}));  // GUI events: top-left origin
  // Input events pair up as Layout then event, so index 3 is the drag. From (10, 20) to (15, 30)
  // the pointer goes 5 right and 10 down the screen, which is -10 when y points up.
  EXPECT_EQ(seen[3].delta, (Vec2{5, -10}));          // drag delta: y up
  EXPECT_EQ(seen[7].keyCode, KeyCode::Escape);
}

TEST_F(RuntimeFrame, InputStateOfTheFrameUsesTheBottomLeftOrigin) {
  ScreenRegistry::add("One", [] { return make({"c"}); });
  Runtime::startFirstScreen("One");
  // Filled from inside update, where controllers read input. Every later frame overwrites it, so
  // the checks below always look at the latest frame.
  Input::FrameState during;
  get(0)->onUpdate = [&] { during = Input::frameState(); };
  frame({{InputEvent::Kind::PointerDown, {10, 20}}, {InputEvent::Kind::KeyDown, {}, KeyCode::Escape}});
  EXPECT_TRUE(during.buttonDown[0]);
  EXPECT_TRUE(during.buttonHeld[0]);
  EXPECT_EQ(during.mousePosition, (Vec2{10, 280}));
  EXPECT_TRUE(Input::getKeyDown(KeyCode::Escape));
  frame();
  // The down flag lasts for one frame, while held carries on through frames without input until
  // the release arrives.
  EXPECT_FALSE(during.buttonDown[0]);
  EXPECT_TRUE(during.buttonHeld[0]);
  EXPECT_FALSE(Input::getKeyDown(KeyCode::Escape));
  frame({{InputEvent::Kind::PointerUp, {10, 20}}});
  EXPECT_TRUE(during.buttonUp[0]);
  EXPECT_FALSE(during.buttonHeld[0]);
  // A press and release within one frame still counts as held in that frame.
  frame({{InputEvent::Kind::PointerDown, {1, 1}}, {InputEvent::Kind::PointerUp, {1, 1}}});
  // Without this, a tap that begins and ends between two frames would be lost on a controller that
  // only polls the held state.
  EXPECT_TRUE(during.buttonHeld[0]);
}

TEST_F(RuntimeFrame, SwitchIsCarriedOutAtTheEndOfTheNextFrameOldDestroyedThenNewCreatedThenStarted) {
  Runtime::startFirstScreen("A");
  // The test keeps its own share of the switch, so it can still be asked after a1, which requested
  // it, is destroyed. The null check in the hook keeps a1's second update from requesting again.
  std::shared_ptr<ScreenSwitch> sw;
  get(0)->onUpdate = [&] {
    if (!sw) sw = ScreenSwitch::load("B");
  };
  take();
  frame();  // requested here
  // The request was made in the first update, yet both controllers finish this frame and no switch
  // follows at its end.
  EXPECT_EQ(take(), (Calls{"a1.update", "a2.update", "a1.Layout", "a2.Layout", "a1.Repaint", "a2.Repaint"}));
  ASSERT_TRUE(sw);
  EXPECT_FALSE(sw->isDone());
  EXPECT_TRUE(Runtime::screenSwitchPending());
  EXPECT_FLOAT_EQ(sw->progress(), 0.0f);
  // Outside the range of a progress value, so a hook that never ran would fail the check. Progress
  // goes 0 after the request, 0.9 during the next frame, 1 once done.
  float progressDuring = -1;
  get(1)->onUpdate = [&] { progressDuring = sw->progress(); };
  frame();  // carried out at its end
  EXPECT_FLOAT_EQ(progressDuring, 0.9f);
  // The old screen is destroyed completely before the first new awake, so controllers of the two
  // screens never run side by side.
  EXPECT_EQ(take(), (Calls{"a1.update", "a2.update", "a1.Layout", "a2.Layout", "a1.Repaint", "a2.Repaint",
                           "a1.destroy", "a2.destroy", "b1.awake", "b2.awake", "b1.start", "b2.start"}));
  EXPECT_TRUE(sw->isDone());
  EXPECT_FALSE(Runtime::screenSwitchPending());
  EXPECT_FLOAT_EQ(sw->progress(), 1.0f);
  EXPECT_EQ(Runtime::currentScreen(), "B");
  // An unknown name fails in the call to load itself, not at the end of some later frame.
  EXPECT_THROW(ScreenSwitch::load("Nowhere"), std::runtime_error);
}

TEST_F(RuntimeFrame, KeptControllerSurvivesSwitchesAndRunsFirst) {
  Runtime::startFirstScreen("A");
  Runtime::keepAcrossScreens(get(1));  // a2
  ScreenSwitch::load("B");
  // A switch is carried out at the end of the frame after the request at the latest, so two frames
  // are enough. Their calls are then dropped to look at a settled frame.
  frame();
  frame();
  take();
  frame();
  EXPECT_EQ(take(), (Calls{"a2.update", "b1.update", "b2.update", "a2.Layout", "b1.Layout", "b2.Layout",
                           "a2.Repaint", "b1.Repaint", "b2.Repaint"}));
  Runtime::shutdown();
  // Everyone hears of the quit before anything is destroyed. The kept controller runs first but is
  // destroyed last, after the controllers of the screen.
  EXPECT_EQ(take(), (Calls{"a2.quit", "b1.quit", "b2.quit", "b1.destroy", "b2.destroy", "a2.destroy"}));
  EXPECT_TRUE(Runtime::controllers().empty());
}

TEST_F(RuntimeFrame, ExceptionInAStepOrPassIsLoggedAndTheOthersGoOn) {
  Runtime::startFirstScreen("A");
  get(0)->onUpdate = [] { throw std::runtime_error("update failed"); };
  get(0)->onGui = [] { throw std::runtime_error("gui failed"); };
  take();
  Log::Capture capture;
  frame();
  // a1 appears in every step because its entry is written before the throw. a2 shows that an
  // exception ends only the one callback it came from.
  EXPECT_EQ(take(), (Calls{"a1.update", "a2.update", "a1.Layout", "a2.Layout", "a1.Repaint", "a2.Repaint"}));
  EXPECT_TRUE(capture.contains("update failed"));
  // Once for Layout and once for Repaint: a controller that failed in one pass is still called in
  // the next.
  EXPECT_EQ(capture.count("gui failed"), 2u);
  for (const auto& l : capture.lines()) EXPECT_EQ(l.level, Log::Level::Error);
}

// A controller whose GUI pass fails in every event must not break the controls drawn after it: their
// ids, the press they hold and the events used before them stay as in a pass without the failure.
TEST_F(RuntimeFrame, ControlsAfterAFailingPassStillClickAndUsedEventsStayUsed) {
  ScreenRegistry::add("G", [] { return make({"g1", "g2", "g3"}); });
  Runtime::startFirstScreen("G");
  TextStyle style;
  // g1's button covers x 0 to 100 and g3's x 100 to 200, so a tap can belong to only one of them.
  int clicks1 = 0, clicks3 = 0;
  std::vector<EventType> seenByG3;
  Color tintSeenByG3;
  get(0)->onGui = [&] {
    if (ImmediateGui::button({0, 0, 100, 100}, "", style)) ++clicks1;
  };
  get(1)->onGui = [] {
    // g2 leaves a red tint and an open group behind when it throws. If they leaked, g3's button
    // would be tinted, moved by (50, 50) and clipped to 10 by 10, and the tap at (150, 50) would
    // miss it.
    ImmediateGui::color() = Color::red();
    ImmediateGui::beginGroup({50, 50, 10, 10});
    throw std::runtime_error("gui failed");
  };
  get(2)->onGui = [&] {
    seenByG3.push_back(GuiEvent::current().type);
    tintSeenByG3 = ImmediateGui::color();
    if (ImmediateGui::button({100, 0, 100, 100}, "", style)) ++clicks3;
  };
  // Press and release come in separate frames, so the button has to keep its hold on the press
  // through several passes in which g2 fails in between.
  auto tap = [](float x, float y) {
    frame({{InputEvent::Kind::PointerDown, {x, y}}});
    frame({{InputEvent::Kind::PointerUp, {x, y}}});
  };
  tap(150, 50);
  EXPECT_EQ(clicks3, 1);
  EXPECT_EQ(clicks1, 0);
  EXPECT_EQ(tintSeenByG3, Color::white());
  // Cleared so that the counts below cover the second tap alone.
  seenByG3.clear();
  tap(50, 50);
  EXPECT_EQ(clicks1, 1);
  EXPECT_EQ(clicks3, 1);
  // The press and the release went to g1's button: g3 saw them as used.
  EXPECT_EQ(std::count(seenByG3.begin(), seenByG3.end(), EventType::MouseDown), 0);
  EXPECT_EQ(std::count(seenByG3.begin(), seenByG3.end(), EventType::MouseUp), 0);
  // One for the press and one for the release; the other entries of g3 are Layout and Repaint.
  EXPECT_EQ(std::count(seenByG3.begin(), seenByG3.end(), EventType::Ignore), 2);
}

TEST_F(RuntimeFrame, RepaintClearsTheCanvasAndPresentHookSeesTheFrame) {
  ScreenRegistry::add("One", [] { return make({"c"}); });
  Runtime::startFirstScreen("One");
  int presented = 0;
  Runtime::setPresentHook([&](Canvas&) { ++presented; });
  // Painted outside any frame. The controller draws nothing, so black at (5, 5) afterwards can
  // only come from the frame's own clear.
  Runtime::canvas().fillRect({0, 0, 10, 10}, Color::red());
  frame();
  EXPECT_EQ(presented, 1);
  EXPECT_EQ(Runtime::canvas().image().pixel(5, 5), Color::black());
  Runtime::quit();
  EXPECT_TRUE(Runtime::quitRequested());
}

}  // namespace
}  // namespace lantai
