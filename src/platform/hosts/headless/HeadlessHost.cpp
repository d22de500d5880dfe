/*
 * Runs the app without a window, at a fixed time per frame, driven by direct calls or by a script.
 * Input calls go into the same HostInput queue that other hosts use, and step() runs the frames
 * that consume it. A script is parsed into a list of commands first, and run() then carries them
 * out through the same public calls, checking for a quit on the way. The constructor configures
 * the global services and the destructor resets them, so hosts can follow one another in a process
 * but share that state while alive.
 */
#include "platform/hosts/headless/HeadlessHost.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "base/AppConfig.h"
#include "base/Log.h"
#include "platform/FileDrop.h"
#include "platform/ResourceStore.h"
#include "platform/ScreenSwitch.h"
#include "platform/SettingsStore.h"
#include "platform/render/Canvas.h"

namespace lantai {

namespace {

LaunchOptions testOptions(int width, int height, const std::string& dataDir) {
  LaunchOptions o;
  o.headless = true;
  o.width = width;
  o.height = height;
  o.dataDir = dataDir;
  return o;
}

bool parseNumber(const std::string& text, double& out) {
  try {
    size_t used = 0;
    out = std::stod(text, &used);
    // The whole word has to be a number: "12px" is refused, and so are "nan" and "inf", which
    // std::stod itself accepts. The output may have been written even when the answer is false.
    return used == text.size() && std::isfinite(out);
  } catch (const std::exception&) {
    return false;
  }
}

// The host counts frames in an int: larger counts and times are refused rather than wrapped around
// (1e10 frames turned negative). No number of a script needs more than kMaxNumber (a frame count of
// a year, a position far beyond any screen).
constexpr double kMaxNumber = 1e9;
// At 30 frames a second, 2147483647 frames last 71582788.2 seconds, the limit that the error texts
// of wait, sleep and drag give in whole seconds.
constexpr double kMaxSeconds = std::numeric_limits<int>::max() / 30.0;

}  // namespace

HeadlessHost::HeadlessHost(const LaunchOptions& options, const std::string& exePath) {
  Launcher::configure(options, exePath);
  // Has to follow configure(), which begins by resetting the runtime.
  Runtime::setSimulatedRealtime(true);
}

HeadlessHost::HeadlessHost(int width, int height, const std::string& dataDir)
    : HeadlessHost(testOptions(width, height, dataDir)) {}

HeadlessHost::~HeadlessHost() {
  // The shutdown needs the services still in place, as it ends the controllers and gives up the
  // data folder; only then are the stores cleared. The log closes last, so messages from the steps
  // before it can still be written.
  Launcher::shutdown();
  Runtime::reset();
  SettingsStore::reset();
  ResourceStore::reset();
  AppConfig::clear();
  Log::closeFile();
}

void HeadlessHost::start(const std::string& screen) {
  std::string name = screen.empty() ? ScreenRegistry::first() : screen;
  if (name.empty()) throw std::runtime_error("No screen is registered");
  Runtime::startFirstScreen(name);
  mStarted = true;
}

void HeadlessHost::step(int frames) {
  for (int i = 0; i < frames; ++i) mInput.runFrame(kFrameTime);
}

int HeadlessHost::framesFor(double seconds) {
  // Rounds up to whole frames, at least one: 0.05 s is 1.5 frames and becomes 2. The small amount
  // subtracted keeps a product that rounding left just above a whole number from costing an extra
  // frame.
  return std::max(1, static_cast<int>(std::ceil(seconds * 30.0 - 1e-9)));
}

void HeadlessHost::stepSeconds(double seconds) {
  step(framesFor(seconds));
}

void HeadlessHost::press(float x, float y) {
  mInput.pointer(InputEvent::Kind::PointerDown, {x, y});
}
void HeadlessHost::moveTo(float x, float y) {
  mInput.pointer(InputEvent::Kind::PointerMove, {x, y});
}
void HeadlessHost::release(float x, float y) {
  mInput.pointer(InputEvent::Kind::PointerUp, {x, y});
}
void HeadlessHost::queue(const InputEvent& event) {
  mInput.queue(event);
}

// Press and release are queued for separate frames, so a tap takes two frames and the app sees the
// pointer down for one of them.
void HeadlessHost::tap(float x, float y) {
  press(x, y);
  step();
  release(x, y);
  step();
}

void HeadlessHost::drag(float x1, float y1, float x2, float y2, double seconds) {
  // A drag of 0.5 s makes 15 moves, one a frame, and takes 17 frames with those of the press and
  // the release. At 0 s there is still one move, straight to the end point.
  int n = std::max(1, static_cast<int>(std::lround(seconds * 30.0)));
  press(x1, y1);
  step();
  for (int i = 1; i <= n; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(n);
    moveTo(x1 + (x2 - x1) * t, y1 + (y2 - y1) * t);
    step();
    // A quit during the drag ends it here, without queuing the release.
    if (Runtime::quitRequested()) return;
  }
  release(x2, y2);
  step();
}

void HeadlessHost::key(KeyCode k) {
  mInput.keyPress(k);
  step();
}

void HeadlessHost::type(const std::string& text) {
  mInput.text(text);
  step();
}

const Image& HeadlessHost::canvas() const {
  return Runtime::canvas().image();
}

void HeadlessHost::screenshot(const std::string& path) const {
  canvas().savePng(path);
}

bool HeadlessHost::quitRequested() const {
  return Runtime::quitRequested();
}

std::vector<HeadlessHost::Command> HeadlessHost::parseScript(const std::string& text,
                                                             const std::string& name) {
  std::vector<Command> out;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Cuts a comment before the line is split, so a # cannot be part of typed text or of a file
    // name either.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    // Words are split at white space, with no quoting: a file name containing a space counts as
    // two words and is refused by the commands that take one. The carriage return of a Windows
    // line ending is dropped here as well.
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    auto fail = [&](const std::string& why) {
      return ScriptError(name + ":" + std::to_string(number) + ": " + why);
    };
    // Checks the count before the values: "tap 10" has two words where three are needed and fails
    // without its number being read. Errors carry the script's name and the line number.
    auto numbers = [&](size_t count) {
      if (w.size() != count + 1)
        throw fail("'" + w[0] + "' takes " + std::to_string(count) + " argument" + (count == 1 ? "" : "s"));
      std::vector<double> v;
      for (size_t i = 1; i < w.size(); ++i) {
        double d = 0;
        if (!parseNumber(w[i], d)) throw fail("'" + w[i] + "' is not a number");
        if (std::fabs(d) > kMaxNumber) throw fail("'" + w[i] + "' is out of range");
        v.push_back(d);
      }
      return v;
    };
    Command c;
    c.line = number;
    const std::string& cmd = w[0];
    if (cmd == "frames") {
      auto v = numbers(1);
      // The range check in numbers() has already limited the value to 1e9, so the cast to int
      // below cannot overflow.
      if (v[0] < 0 || v[0] != std::floor(v[0])) throw fail("frames takes a whole number of frames");
      c.kind = Command::Kind::Frames;
      c.frames = static_cast<int>(v[0]);
    } else if (cmd == "wait") {
      auto v = numbers(1);
      if (v[0] < 0 || v[0] > kMaxSeconds) throw fail("wait takes a time of 0 to 71582788 seconds");
      c.kind = Command::Kind::Wait;
      c.seconds = v[0];
    } else if (cmd == "sleep") {
      auto v = numbers(1);
      if (v[0] < 0 || v[0] > kMaxSeconds) throw fail("sleep takes a time of 0 to 71582788 seconds");
      c.kind = Command::Kind::Sleep;
      c.seconds = v[0];
    } else if (cmd == "tap") {
      auto v = numbers(2);
      c.kind = Command::Kind::Tap;
      c.x1 = static_cast<float>(v[0]);
      c.y1 = static_cast<float>(v[1]);
    } else if (cmd == "drag") {
      auto v = numbers(5);
      if (v[4] < 0 || v[4] > kMaxSeconds) throw fail("drag takes a time of 0 to 71582788 seconds");
      c.kind = Command::Kind::Drag;
      c.x1 = static_cast<float>(v[0]);
      c.y1 = static_cast<float>(v[1]);
      c.x2 = static_cast<float>(v[2]);
      c.y2 = static_cast<float>(v[3]);
      c.seconds = v[4];
    } else if (cmd == "key") {
      static const struct {
        const char* name;
        KeyCode code;
      } keys[] = {{"back", KeyCode::Escape},   {"browserback", KeyCode::Back},
                  {"left", KeyCode::Left},     {"right", KeyCode::Right},
                  {"pageup", KeyCode::PageUp}, {"pagedown", KeyCode::PageDown},
                  {"up", KeyCode::Up},         {"down", KeyCode::Down},
                  {"enter", KeyCode::Enter},   {"backspace", KeyCode::Backspace},
                  {"ctrl+f", KeyCode::CtrlF},  {"ctrl+d", KeyCode::CtrlD}};
      if (w.size() != 2)
        throw fail(
            "'key' takes one of back, browserback, left, right, pageup, pagedown, up, down, enter, "
            "backspace, ctrl+f, ctrl+d");
      c.kind = Command::Kind::Key;
      for (const auto& k : keys)
        if (w[1] == k.name) c.key = k.code;
      // Relies on the command's key still being None when no name in the table matched.
      if (c.key == KeyCode::None) throw fail("unknown key '" + w[1] + "'");
    } else if (cmd == "type") {
      // The rest of the line as it stands, spaces inside it included.
      const size_t at = line.find("type") + 4;
      // With "  type  hello world ", the command word ends at index 6, the text begins at 8, and
      // the blank at the end is left out, which gives "hello world". If nothing follows the word,
      // the search finds no start and the line is refused.
      const size_t b = line.find_first_not_of(" \t\r", at);
      const size_t e = line.find_last_not_of(" \t\r");
      if (b == std::string::npos) throw fail("'type' takes the text to type");
      c.kind = Command::Kind::Type;
      c.text = line.substr(b, e - b + 1);
    } else if (cmd == "resize") {
      auto v = numbers(2);
      // Same limits as --size on the command line. Whole numbers are required because run() casts
      // both values back to int.
      if (v[0] < 16 || v[1] < 16 || v[0] > 16384 || v[1] > 16384 || v[0] != std::floor(v[0]) ||
          v[1] != std::floor(v[1]))
        throw fail("resize takes a width and a height of 16 to 16384 pixels");
      c.kind = Command::Kind::Resize;
      c.x1 = static_cast<float>(v[0]);
      c.y1 = static_cast<float>(v[1]);
    } else if (cmd == "drop") {
      if (w.size() != 2) throw fail("'drop' takes a file name");
      c.kind = Command::Kind::Drop;
      c.file = w[1];
    } else if (cmd == "shot") {
      if (w.size() != 2) throw fail("'shot' takes a file name");
      c.kind = Command::Kind::Shot;
      c.file = w[1];
    } else {
      throw fail("unknown command '" + cmd + "'");
    }
    out.push_back(c);
  }
  return out;
}

void HeadlessHost::resize(int width, int height) {
  Runtime::resizeScreen(width, height);
  step();
}

void HeadlessHost::drop(const std::string& path) {
  FileDrop::deliver(path);
  step();
}

void HeadlessHost::runScript(const std::string& text, const std::string& name) {
  // Parsing finishes before the first command runs, so a mistake in the last line stops the script
  // before it has changed anything.
  run(parseScript(text, name));
}

void HeadlessHost::runScriptFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScriptError("Cannot read script " + path);
  std::stringstream buf;
  buf << in.rdbuf();
  runScript(buf.str(), path);
}

void HeadlessHost::run(const std::vector<Command>& commands) {
  // Lets a script run on a host whose first screen was never entered; after an earlier start() the
  // app goes on from where it is.
  if (!mStarted) start();
  for (const Command& c : commands) {
    // After a quit the remaining commands are skipped, screenshots included.
    if (Runtime::quitRequested()) return;
    switch (c.kind) {
      case Command::Kind::Frames:
        for (int i = 0; i < c.frames && !Runtime::quitRequested(); ++i) step();
        break;
      case Command::Kind::Wait:
        // A wait of 0 runs no frame, which needs its own case because framesFor() never gives less
        // than 1. Stepping singly instead of calling stepSeconds() lets a quit end the wait early.
        for (int i = 0, n = c.seconds > 0 ? framesFor(c.seconds) : 0; i < n && !Runtime::quitRequested(); ++i)
          step();
        break;
      case Command::Kind::Sleep: {
        // Real time, for what goes on outside the frames (transfers); frames run meanwhile, 30 a second at
        // the most, so their count depends on the machine.
        using Clock = std::chrono::steady_clock;
        const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(c.seconds));
        while (Clock::now() < until && !Runtime::quitRequested()) {
          step();
          // Sleeps 33 ms or whatever is left, if that is less. When the frame itself ran past the
          // end, the rest is negative and the sleep returns at once.
          std::this_thread::sleep_for(
              std::min<Clock::duration>(until - Clock::now(), std::chrono::milliseconds(33)));
        }
        break;
      }
      case Command::Kind::Tap:
        tap(c.x1, c.y1);
        break;
      case Command::Kind::Drag:
        drag(c.x1, c.y1, c.x2, c.y2, c.seconds);
        break;
      case Command::Kind::Key:
        key(c.key);
        break;
      case Command::Kind::Drop:
        drop(c.file);
        break;
      case Command::Kind::Type:
        type(c.text);
        break;
      case Command::Kind::Resize:
        resize(static_cast<int>(c.x1), static_cast<int>(c.y1));
        break;
      case Command::Kind::Shot:
        // A script may begin with a shot; one frame is run first so that there is a drawn picture
        // to save.
        if (Runtime::frameCount() == 0) step();
        screenshot(c.file);
        Log::info("Screenshot written to {0}", c.file);
        break;
    }
  }
}

}  // namespace lantai
