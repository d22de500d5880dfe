#pragma once
// Files dropped on the window. A host hands each dropped path over as it comes; the app says once what
// is done with them. No host type reaches the app through here.
#include <functional>
#include <string>

namespace lantai {

class FileDrop {
 public:
  using Handler = std::function<void(const std::string& path)>;
  // Replaces the handler; an empty one makes drops be logged and ignored.
  static void setHandler(Handler handler);
  // Called by a host for every dropped file, between frames. An exception the handler raises is logged.
  static void deliver(const std::string& path);

  // A host that can ask the user for files (the web page's file chooser) says how; what the user picks
  // arrives through deliver, as a drop does.
  static void setChooser(std::function<void()> open);
  static bool canChoose();
  // Opens the chooser; nothing without one.
  static void choose();
};

}  // namespace lantai
