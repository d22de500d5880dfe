#pragma once
// Files dropped on the window, or handed over by a second process (lantai --import while the reader runs).
// A host hands each file over as it comes; the app says once what is done with them, and tells each
// drop's sender the outcome when the file is on the shelf or refused. No host type reaches the app
// through here.
#include <cstdint>
#include <functional>
#include <string>

namespace lantai {

class FileDrop {
 public:
  struct Outcome {
    std::string error;   // empty: the file is on the shelf
    std::string id;      // the book's id
    std::string detail;  // "title, N chapters, encoding"
  };
  using Done = std::function<void(const Outcome&)>;
  struct Drop {
    std::string path;
    std::string id;       // the id asked for; empty: the app chooses
    std::string refusal;  // set by a host that could not take the file at all (path then names it only)
    Done done;            // called once, maybe frames later; may be empty
  };
  using Handler = std::function<void(Drop drop)>;
  // Replaces the handler; an empty one makes drops be logged and refused.
  static void setHandler(Handler handler);
  // The largest file the app takes (0: no limit), so that a host that must copy a file first (the
  // browser's) refuses a larger one before it holds it in memory.
  static void setSizeLimit(uint64_t bytes);
  static uint64_t sizeLimit();
  // Called by a host for every dropped file, between frames. An exception the handler raises is logged
  // and refuses the drop.
  static void deliver(Drop drop);
  static void deliver(const std::string& path) { deliver(Drop{path, {}, {}, {}}); }

  // A host that can ask the user for files (the web page's file chooser) says how; what the user picks
  // arrives through deliver, as a drop does.
  static void setChooser(std::function<void()> open);
  static bool canChoose();
  // Opens the chooser; nothing without one.
  static void choose();
};

}  // namespace lantai
