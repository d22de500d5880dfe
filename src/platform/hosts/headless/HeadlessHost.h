#pragma once
// The test host: no window, a fixed frame time of 1/30 s, input queued by calls or a script, and the
// canvas kept for pixel checks and PNG screenshots. Usable in-process by tests:
//
//   registerScreens();
//   HeadlessHost host(800, 1280, tempDir);
//   host.start();              // the first registered screen
//   host.step(30);
//   host.tap(400, 640);
//   host.canvas().pixel(10, 10);
//
// The destructor ends the run (quit hooks, controllers destroyed, host thread stopped) and resets the
// runtime, the settings store binding and the resources root.
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/GuiEvent.h"
#include "platform/Image.h"
#include "platform/Runtime.h"
#include "platform/hosts/HostInput.h"
#include "platform/hosts/Launcher.h"

namespace lantai {

// A script that cannot run; the message names the line.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HeadlessHost {
 public:
  static constexpr float kFrameTime = 1.0f / 30.0f;

  struct Command {
    enum class Kind { Frames, Wait, Sleep, Tap, Drag, Key, Shot, Drop, Type, Resize } kind = Kind::Frames;
    int line = 0;
    int frames = 0;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double seconds = 0;
    KeyCode key = KeyCode::None;
    std::string file;
    std::string text;  // Type: the rest of the line, typed into the text entry shown
  };

  explicit HeadlessHost(const LaunchOptions& options, const std::string& exePath = "");
  // A test host with the packaged resources of the build; the data folder gets the log and settings.
  HeadlessHost(int width, int height, const std::string& dataDir);
  ~HeadlessHost();
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // Enters the screen (default: the first registered one).
  void start(const std::string& screen = "");

  // Runs frames with the queued input (the first frame takes all of it).
  void step(int frames = 1);
  // Runs the frames that make up the time (at least one).
  void stepSeconds(double seconds);
  // Queue pointer input for the next frame; positions are screen pixels from the top-left.
  void press(float x, float y);
  void moveTo(float x, float y);
  void release(float x, float y);
  void queue(const InputEvent& event);
  // Press in one frame and release in the next (runs two frames).
  void tap(float x, float y);
  // Press, moves spread over the frames of the time, release (runs frames(seconds) + 2 frames).
  void drag(float x1, float y1, float x2, float y2, double seconds);
  // Key down and up in one frame (runs it).
  void key(KeyCode key);
  // Text typed into the entry shown, as a keyboard or an input method delivers it (runs one frame).
  void type(const std::string& text);
  // A file dropped on the screen: handed to the app's drop handler, then one frame runs.
  void drop(const std::string& path);
  // The screen takes a new size (a phone turned), then a frame runs.
  void resize(int width, int height);

  const Image& canvas() const;
  void screenshot(const std::string& path) const;
  bool quitRequested() const;

  // Parses a script; raises ScriptError naming the line of the first bad command.
  static std::vector<Command> parseScript(const std::string& text, const std::string& name = "script");
  // Parses the whole script, then runs it; stops early when the app quits.
  void runScript(const std::string& text, const std::string& name = "script");
  void runScriptFile(const std::string& path);
  void run(const std::vector<Command>& commands);

  static int framesFor(double seconds);

 private:
  HostInput mInput;
  bool mStarted = false;
};

}  // namespace lantai
