/*
 * Drives the app one frame at a time over a single static State shared by the static methods. The
 * host sets sizes and device facts, calls startFirstScreen, then frame repeatedly and shutdown at
 * the end. Within a frame, queued input becomes both a polled state and a list of GUI events, and
 * the controllers run over snapshots of the two lists that own them. Screen switches wait in a
 * queue and are carried out last, after the frame's controller steps are over. Nothing here locks,
 * so it belongs to one thread.
 */
#include "platform/Runtime.h"

#include <chrono>
#include <deque>
#include <exception>

#include "base/Log.h"
#include "platform/HttpGet.h"
#include "platform/ImmediateGui.h"
#include "platform/ResourceStore.h"
#include "platform/ScreenSwitch.h"
#include "platform/SettingsStore.h"
#include "platform/render/Canvas.h"

namespace lantai {

Controller::~Controller() = default;

namespace {

#ifdef NDEBUG
constexpr bool kDebugBuild = false;
#else
constexpr bool kDebugBuild = true;
#endif

// A switch is due only in a later frame than its request: one queued during frame 5 has
// requestedAt 5, fails 5 < 5 at the end of that frame and runs at the end of frame 6.
struct PendingSwitch {
  std::shared_ptr<ScreenSwitch> op;
  uint64_t requestedAt = 0;  // frame count when requested
};

struct State {
  int width = 720;
  int height = 1280;
  bool safeAreaSet = false;
  Rect safeArea;
  std::string dataPath;
  std::string language = "English";
  bool development = kDebugBuild;
  bool simulatedRealtime = false;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  float dt = 0;
  double time = 0;
  uint64_t frames = 0;
  uint64_t presents = 0;
  int targetFps = 60;
  bool quit = false;

  std::string screenName;
  std::vector<std::unique_ptr<Controller>> persistent;
  std::vector<std::unique_ptr<Controller>> screen;
  std::deque<PendingSwitch> switches;

  std::unique_ptr<Canvas> canvas;
  std::function<void(Canvas&)> presentHook;

  // Pointer and keys as the last frame left them.
  Vec2 pointer;  // top-left origin
  bool held = false;
  std::set<KeyCode> keysHeld;
};

State& st() {
  static State s;
  return s;
}

// Call only from inside a catch block: the bare throw rethrows the exception being handled, and
// with none active it would terminate the program.
void logCurrentException() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::write(Log::Level::Error, e.what());
  } catch (...) {
    Log::write(Log::Level::Error, "unknown exception");
  }
}

template <typename F>
bool guarded(F&& f) {
  try {
    f();
    return true;
  } catch (...) {
    logCurrentException();
    return false;
  }
}

// Raw pointers in a separate vector keep a loop valid when a controller calls keepAcrossScreens,
// which moves entries between the lists but not the objects. Frame takes a new snapshot before
// each stage to pick up the changed order.
std::vector<Controller*> snapshot() {
  std::vector<Controller*> out;
  for (auto& c : st().persistent) out.push_back(c.get());
  for (auto& c : st().screen) out.push_back(c.get());
  return out;
}

// If the registry throws, the error is logged, the name still changes and the screen gets no
// controllers of its own. New controllers join the screen list before any awake runs, so
// Runtime::find already reaches them there.
void enterScreen(const std::string& name) {
  State& s = st();
  std::vector<std::unique_ptr<Controller>> made;
  guarded([&] { made = ScreenRegistry::make(name); });
  s.screenName = name;
  std::vector<Controller*> fresh;
  for (auto& c : made) {
    fresh.push_back(c.get());
    s.screen.push_back(std::move(c));
  }
  for (Controller* c : fresh) guarded([&] { c->awake(); });
  for (Controller* c : fresh) guarded([&] { c->start(); });
}

// Every onDestroy runs while all controllers of the list still exist, so one may still use
// another. The list is emptied before the objects are deleted, so a destructor asking for the
// controllers does not meet half-destroyed ones.
void destroyControllers(std::vector<std::unique_ptr<Controller>>& list) {
  for (auto& c : list) guarded([&] { c->onDestroy(); });
  // Tasks end before the controller's own members go away.
  for (auto& c : list) c->stopAllTasks();
  auto doomed = std::move(list);
  list.clear();
  doomed.clear();
}

// Creates the canvas on first use and brings it to the current size, which is why setScreenSize
// can merely store numbers. The GUI is bound again after either change.
Canvas& ensureCanvas() {
  State& s = st();
  if (!s.canvas) {
    s.canvas = std::make_unique<Canvas>(s.width, s.height);
    ImmediateGui::bindCanvas(s.canvas.get());
  } else if (s.canvas->width() != s.width || s.canvas->height() != s.height) {
    s.canvas->resize(s.width, s.height);
    ImmediateGui::bindCanvas(s.canvas.get());
  }
  return *s.canvas;
}

// Runs the GUI pass of every controller for one event.
void dispatch(const GuiEvent& ev, const std::vector<Controller*>& controllers) {
  GuiEvent::current() = ev;
  ImmediateGui::beginPass();
  for (Controller* c : controllers) {
    // The failed pass may have left groups open or the tint changed; the next controller starts clean
    // but keeps counting control ids and sees the event as the failed one left it.
    if (!guarded([&] { c->onGUI(); })) ImmediateGui::recoverPass();
  }
  ImmediateGui::endPass();
}

}  // namespace

void Runtime::setScreenSize(int width, int height) {
  st().width = width;
  st().height = height;
}
void Runtime::resizeScreen(int width, int height) {
  State& s = st();
  if (width == s.width && height == s.height) return;
  s.width = width;
  s.height = height;
  s.safeAreaSet = false;  // the host sets the new one, if it has one
  ensureCanvas();
  for (Controller* c : snapshot()) guarded([&] { c->onScreenResized(); });
}

void Runtime::setSafeArea(const Rect& r) {
  st().safeArea = r;
  st().safeAreaSet = true;
}
void Runtime::setDataPath(const std::string& path) {
  st().dataPath = path;
}
void Runtime::setDeviceLanguage(const std::string& name) {
  st().language = name;
}
void Runtime::setDevelopmentBuild(bool dev) {
  st().development = dev;
}
void Runtime::setSimulatedRealtime(bool simulated) {
  st().simulatedRealtime = simulated;
}
void Runtime::setPresentHook(std::function<void(Canvas&)> hook) {
  st().presentHook = std::move(hook);
  // A new presenter has shown nothing yet.
  if (st().canvas) st().canvas->invalidate();
}

void Runtime::startFirstScreen(const std::string& name) {
  ensureCanvas();
  enterScreen(name);
}

void Runtime::frame(float dt, const std::vector<InputEvent>& events) {
  State& s = st();
  Canvas& canvas = ensureCanvas();

  // 1. Time.
  ++s.frames;
  s.dt = dt;
  s.time += dt;
  for (auto& p : s.switches)
    if (p.requestedAt < s.frames && !p.op->isDone()) p.op->setProgress(0.9f);

  // Input: the frame state and the GUI events of the queued input.
  Input::FrameState in;
  std::vector<GuiEvent> guiEvents;
  bool wentDown = false;
  for (const InputEvent& e : events) {
    GuiEvent g;
    g.mousePosition = e.position;
    switch (e.kind) {
      case InputEvent::Kind::PointerDown:
        s.pointer = e.position;
        s.held = true;
        wentDown = true;
        in.buttonDown[0] = true;
        g.type = EventType::MouseDown;
        guiEvents.push_back(g);
        break;
      case InputEvent::Kind::PointerUp:
        s.pointer = e.position;
        s.held = false;
        in.buttonUp[0] = true;
        g.type = EventType::MouseUp;
        guiEvents.push_back(g);
        break;
      case InputEvent::Kind::PointerMove:
        if (s.held) {
          g.type = EventType::MouseDrag;
          // Must be taken before the pointer is updated below. Its y grows upwards: a drag from
          // (100, 200) to (110, 230) gives (10, -30).
          g.delta = {e.position.x - s.pointer.x, -(e.position.y - s.pointer.y)};
          guiEvents.push_back(g);
        }
        s.pointer = e.position;
        break;
      case InputEvent::Kind::KeyDown:
        in.keysDown.insert(e.key);
        s.keysHeld.insert(e.key);
        g.type = EventType::KeyDown;
        g.mousePosition = s.pointer;
        g.keyCode = e.key;
        guiEvents.push_back(g);
        break;
      case InputEvent::Kind::KeyUp:
        s.keysHeld.erase(e.key);
        break;
      case InputEvent::Kind::Wheel:
        g.type = EventType::ScrollWheel;
        g.mousePosition = s.pointer;
        g.delta = {0, e.wheel};
        guiEvents.push_back(g);
        break;
      case InputEvent::Kind::Text:
        g.type = EventType::TextInput;
        g.mousePosition = s.pointer;
        g.text = e.text;
        g.replaceText = e.replaceText;
        guiEvents.push_back(g);
        break;
    }
  }
  // A press that began this frame counts as held in it, even when released in the same frame.
  in.buttonHeld[0] = s.held || wentDown;
  in.keysHeld = s.keysHeld;
  // A key pressed and released within the frame is gone from s.keysHeld but still counts as held
  // for this one frame.
  for (KeyCode k : in.keysDown) in.keysHeld.insert(k);
  // Polled input has its origin at the bottom left, GUI events at the top left: with height 1280,
  // pointer y 200 becomes 1080.
  in.mousePosition = {s.pointer.x, static_cast<float>(s.height) - s.pointer.y};
  Input::setFrameState(in);

  // 2. Transfers advance, then the tasks whose wait is over resume in start order.
  HttpGet::pump();
  std::vector<Controller*> controllers = snapshot();
  std::vector<TaskRunner*> runners;
  for (Controller* c : controllers) runners.push_back(&c->tasks());
  TaskRunner::stepAll(runners);

  // 3. Per-frame steps.
  controllers = snapshot();
  for (Controller* c : controllers) guarded([&] { c->update(); });

  // 4. GUI events.
  controllers = snapshot();
  for (GuiEvent& g : guiEvents) {
    GuiEvent layout;
    layout.type = EventType::Layout;
    layout.mousePosition = g.mousePosition;
    dispatch(layout, controllers);
    dispatch(g, controllers);
  }
  GuiEvent layout;
  layout.type = EventType::Layout;
  layout.mousePosition = s.pointer;
  dispatch(layout, controllers);
  canvas.resetGroups();
  canvas.beginFrame();
  canvas.clear(Color::black());
  GuiEvent repaint;
  repaint.type = EventType::Repaint;
  repaint.mousePosition = s.pointer;
  dispatch(repaint, controllers);
  GuiEvent::current() = GuiEvent{};

  // 5. Present: only a frame whose drawing differs from the last one shown is rasterised and presented.
  if (canvas.endFrame()) {
    // Counted before the hook runs, so the count rises even when the hook throws or none is set.
    ++s.presents;
    if (s.presentHook) guarded([&] { s.presentHook(canvas); });
  }
  // Runs before the switch below, so images held by the controllers about to be destroyed still
  // count as used; freeing those takes an unload that ends in a later frame.
  ResourceStore::endOfFrame();

  // 6. A switch that became ready is carried out.
  if (!s.switches.empty() && s.switches.front().requestedAt < s.frames) {
    // Copied and popped before the old screen is torn down, so screenSwitchPending no longer
    // reports this switch, and one queued from awake or start waits for a later frame. At most one
    // runs per frame: two queued in frame 5 run at the end of frames 6 and 7.
    PendingSwitch p = s.switches.front();
    s.switches.pop_front();
    destroyControllers(s.screen);
    enterScreen(p.op->screenName());
    p.op->finish();
  }
}

// Settings are flushed last, so values written in onApplicationQuit or onDestroy are included;
// without a settings path nothing is flushed.
void Runtime::shutdown() {
  State& s = st();
  for (Controller* c : snapshot()) guarded([&] { c->onApplicationQuit(); });
  destroyControllers(s.screen);
  destroyControllers(s.persistent);
  s.switches.clear();
  if (!SettingsStore::path().empty()) guarded([] { SettingsStore::flush(); });
}

Canvas& Runtime::canvas() {
  return ensureCanvas();
}

int Runtime::screenWidth() {
  return st().width;
}
int Runtime::screenHeight() {
  return st().height;
}
Rect Runtime::safeArea() {
  const State& s = st();
  if (s.safeAreaSet) return s.safeArea;
  return Rect{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
}
float Runtime::deltaTime() {
  return st().dt;
}
double Runtime::time() {
  return st().time;
}
// The simulated clock stands still within a frame. The real one counts from the first use of the
// state or the last reset.
double Runtime::realtimeSinceStartup() {
  const State& s = st();
  if (s.simulatedRealtime) return s.time;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - s.started).count();
}
// Only stored: frame neither reads it nor waits, so pacing is up to the caller of frame.
void Runtime::setTargetFrameRate(int fps) {
  st().targetFps = fps;
}
int Runtime::targetFrameRate() {
  return st().targetFps;
}
void Runtime::quit() {
  st().quit = true;
}
bool Runtime::quitRequested() {
  return st().quit;
}
bool Runtime::isDevelopmentBuild() {
  return st().development;
}
std::string Runtime::deviceLanguage() {
  return st().language;
}
const std::string& Runtime::dataPath() {
  return st().dataPath;
}
uint64_t Runtime::frameCount() {
  return st().frames;
}
uint64_t Runtime::presentCount() {
  return st().presents;
}
const std::string& Runtime::currentScreen() {
  return st().screenName;
}

void Runtime::queueScreenSwitch(std::shared_ptr<ScreenSwitch> op) {
  st().switches.push_back(PendingSwitch{std::move(op), st().frames});
}

bool Runtime::screenSwitchPending() {
  return !st().switches.empty();
}

// Ownership moves while the object stays put, so pointers to it remain valid. It goes behind those
// already kept: with A persistent and B, C, D on the screen, keeping C gives the order A, C, B, D.
// A pointer not in the screen list, such as one already kept, is ignored.
void Runtime::keepAcrossScreens(Controller* controller) {
  State& s = st();
  for (auto it = s.screen.begin(); it != s.screen.end(); ++it) {
    if (it->get() == controller) {
      s.persistent.push_back(std::move(*it));
      s.screen.erase(it);
      return;
    }
  }
}

std::vector<Controller*> Runtime::controllers() {
  return snapshot();
}

// Unlike shutdown, this calls neither onApplicationQuit nor onDestroy.
void Runtime::reset() {
  State& s = st();
  {
    // The inner block deletes the controllers before the fields below are reset, so whatever their
    // destructors change in those fields is overwritten.
    auto screen = std::move(s.screen);
    auto persistent = std::move(s.persistent);
    s.screen.clear();
    s.persistent.clear();
    for (auto& c : screen) c->stopAllTasks();
    for (auto& c : persistent) c->stopAllTasks();
  }
  s.switches.clear();
  s.width = 720;
  s.height = 1280;
  s.safeAreaSet = false;
  s.safeArea = {};
  s.dataPath.clear();
  s.language = "English";
  s.development = kDebugBuild;
  s.simulatedRealtime = false;
  s.started = std::chrono::steady_clock::now();
  s.dt = 0;
  s.time = 0;
  s.frames = 0;
  s.presents = 0;
  s.targetFps = 60;
  s.quit = false;
  s.screenName.clear();
  s.presentHook = nullptr;
  // The canvas object is kept; its size follows at the next ensureCanvas.
  if (s.canvas) s.canvas->invalidate();
  s.pointer = {};
  s.held = false;
  s.keysHeld.clear();
  Input::setFrameState(Input::FrameState{});
  GuiEvent::current() = GuiEvent{};
  TextInput::reset();
}

}  // namespace lantai
