#pragma once
// Files handed to the process that owns a data folder by another one (lantai --import while the reader
// runs): the sender writes a request into <data>/handover/, the owner takes it (renames it to .claimed)
// and delivers it as a dropped file (FileDrop), and writes the drop's outcome beside it (.result) for the
// sender, who removes both. Only the owner writes the reading state, so nothing the reader saves can
// undo the import and nothing the import saves can undo the reader's.
#include <optional>
#include <string>

#include "platform/FileDrop.h"

namespace lantai {

class HandOver {
 public:
  // Seconds a request may wait for a reader that never takes it before the sender gives up.
  static constexpr double kUntakenSeconds = 20;

  // The owner's side, from when it holds the lock: requests that a previous owner took and never answered
  // (it ended first) are taken up again.
  static void open(const std::string& dataDir);
  static void close();
  // Between frames: at most twice a second, every request waiting becomes a drop.
  static void poll();

  // The sender's side: hands the file (an absolute path) to the owner of dataDir and waits for the outcome.
  // None when no process owns the folder any longer and the file was not taken (the sender may then take
  // the folder itself); an error outcome when the owner leaves it untaken for kUntakenSeconds.
  static std::optional<FileDrop::Outcome> send(const std::string& dataDir, const std::string& path,
                                               const std::string& id);
};

}  // namespace lantai
