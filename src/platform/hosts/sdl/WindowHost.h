#pragma once
// The window host: an SDL2 window in portrait, the canvas kept at its logical size and presented scaled to
// fit the display, dimmed by the window brightness. The left mouse button and touch are the primary
// pointer; Escape and Backspace are the back key; closing the window quits.
#include "platform/hosts/headless/Launcher.h"

namespace lantai {

class WindowHost {
 public:
  // What run returns when no window could be opened (the caller may fall back to the headless host).
  static constexpr int kNoDisplay = 3;

  // Whether a display server is named in the environment.
  static bool displayAvailable();
  // Runs the app in a window until it quits (or, with options.frames, for that many frames); the runtime
  // must be configured and the screens registered.
  // Returns 0, or kNoDisplay (with the reason in error) when the window cannot be opened.
  static int run(const LaunchOptions& options, std::string& error);
};

}  // namespace lantai
