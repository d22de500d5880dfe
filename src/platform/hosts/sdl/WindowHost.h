#pragma once
// The window host: an SDL2 window in portrait, the canvas kept at its logical size and presented scaled to
// fit the display, dimmed by the window brightness. The left mouse button and touch are the primary
// pointer; Escape and Backspace are the back key; closing the window quits.
#include "platform/hosts/Launcher.h"

namespace lantai {

class WindowHost {
 public:
  // What run returns when no window could be opened (the caller may fall back to the headless host).
  static constexpr int kNoDisplay = 3;

  // Whether a display server is named in the environment.
  static bool displayAvailable();
  // Configures the runtime (Launcher::configure, whose errors it raises), enters the first registered
  // screen and runs it in a window until the app quits (or, with options.frames, for that many frames),
  // then ends the run (Launcher::shutdown); the screens must be registered. Returns 0, or kNoDisplay
  // with the reason in error when the window cannot be opened; the host bridge is then stopped and the
  // log file closed again, so that the headless host can start afresh.
  static int run(const LaunchOptions& options, const std::string& exePath, std::string& error);
};

}  // namespace lantai
