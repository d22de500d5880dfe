#pragma once
// The frame runtime: screen size, time, target frame rate, quit, device facts, the data folder, and the
// controllers of the current screen. One frame (Runtime::frame), in order:
//  1. time advances by dt;
//  2. frame tasks whose wait is over resume, in the order they were started;
//  3. the per-frame step (update) of every controller, in screen order;
//  4. GUI events: for each queued pointer or key event a Layout event and then that event; then a Layout
//     and a Repaint event. Each event runs the GUI pass (onGUI) of every controller in screen order;
//  5. the canvas is ready to present (the host shows or keeps it). The repaint pass is recorded, and a
//     frame whose drawing is the same as the last presented one is neither rasterised nor presented;
//  6. a finished ScreenSwitch destroys the old screen's controllers (onDestroy) and creates the new ones:
//     all awake steps, then all start steps.
// An exception escaping a step or a GUI pass is logged at error level and the app goes on.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Types.h"
#include "platform/FrameTask.h"
#include "platform/GuiEvent.h"

namespace lantai {

class Canvas;
class ScreenSwitch;

class Controller {
 public:
  virtual ~Controller();
  virtual void awake() {}              // creation step
  virtual void start() {}              // start step, after every controller of the screen is created
  virtual void update() {}             // once per frame, before the GUI events
  virtual void onGUI() {}              // GUI pass, once per GUI event
  virtual void onDestroy() {}          // the screen is left
  virtual void onApplicationQuit() {}  // the app quits (before onDestroy)
  virtual void onScreenResized() {}    // the screen changed size (Runtime::resizeScreen): lay out again

  int startTask(FrameTask task, std::string name = {}) {
    return mTasks.start(std::move(task), std::move(name));
  }
  void stopAllTasks() { mTasks.stopAll(); }
  TaskRunner& tasks() { return mTasks; }

 private:
  TaskRunner mTasks;
};

// One input event queued by a host for the next frame. Positions are screen pixels from the top-left.
struct InputEvent {
  enum class Kind {
    PointerDown,
    PointerUp,
    PointerMove,
    KeyDown,
    KeyUp,
    Wheel,
    Text
  } kind = Kind::PointerMove;
  Vec2 position;
  KeyCode key = KeyCode::None;
  float wheel = 0;   // > 0: content moves up
  std::string text;  // Text: what was typed, or with replaceText the entry's whole value
  bool replaceText = false;
};

class Runtime {
 public:
  // Host set-up.
  static void setScreenSize(int width, int height);
  // The screen changes size while the app runs (a phone turned, a window resized): the canvas follows at
  // once and every controller's onScreenResized runs, in screen order. Nothing happens for the same size.
  static void resizeScreen(int width, int height);
  static void setSafeArea(const Rect& r);
  static void setDataPath(const std::string& path);
  static void setDeviceLanguage(const std::string& name);
  static void setDevelopmentBuild(bool dev);
  // The headless host makes the real-time clock follow the frame time, so timing on it is repeatable.
  static void setSimulatedRealtime(bool simulated);
  // Called at step 5 of every frame whose drawing changed, with the finished canvas (the window host
  // presents it).
  static void setPresentHook(std::function<void(Canvas&)> hook);
  // Enters the first screen (a ScreenRegistry name): its controllers are created and started at once.
  static void startFirstScreen(const std::string& name);
  // Runs one frame with the queued input.
  static void frame(float dt, const std::vector<InputEvent>& events);
  // Runs the quit hooks and destroys every controller (the persistent ones too).
  static void shutdown();
  static Canvas& canvas();

  // What the app reads.
  static int screenWidth();
  static int screenHeight();
  static Rect safeArea();
  static float deltaTime();
  static double time();                  // sum of frame times
  static double realtimeSinceStartup();  // wall clock since start
  static void setTargetFrameRate(int fps);
  static int targetFrameRate();
  static void quit();
  static bool quitRequested();
  static bool isDevelopmentBuild();
  static std::string deviceLanguage();  // "ChineseSimplified", "ChineseTraditional", "English", ...
  static const std::string& dataPath();
  static uint64_t frameCount();
  // Frames whose drawing was rasterised and presented (the others showed what was already there).
  static uint64_t presentCount();
  // The name of the screen shown (empty before the first screen).
  static const std::string& currentScreen();
  // ScreenSwitch::load's side: the switch is carried out at the end of the next frame.
  static void queueScreenSwitch(std::shared_ptr<ScreenSwitch> op);
  // A switch is queued and not yet carried out: the screen shown is being left.
  static bool screenSwitchPending();

  // Keeps a controller of the current screen alive across every later switch (it stays in screen order
  // before the next screen's controllers).
  static void keepAcrossScreens(Controller* controller);
  // The controllers of the current screen (persistent ones first), for tests.
  static std::vector<Controller*> controllers();
  template <typename T>
  static T* find() {
    for (Controller* c : controllers())
      if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  // Resets everything (tests).
  static void reset();
};

}  // namespace lantai
