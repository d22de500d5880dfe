#pragma once
// Novels dropped on the window (or handed over by lantai --import) go onto the shelf one after the other,
// off the frame: the import is stepped a slice of every frame, whatever the screen, and the shelf shows its
// progress. When it ends the shelf is built again to show the book; a book that replaced the one open in
// the reader is opened again, at its start, on its new text.
#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "platform/FileDrop.h"
#include "platform/Runtime.h"

namespace lantai {

class NovelImport;

class BookImports : public Controller {
 public:
  // Time an import takes of every frame: a third of the shelf's frame.
  static constexpr std::chrono::milliseconds kFrameBudget{10};

  BookImports();
  ~BookImports() override;
  // Kept across screens from its creation on.
  void awake() override;
  void update() override;

  // The drop handler: queues the file.
  static void add(FileDrop::Drop drop);
  // Whether an import is queued or under way.
  static bool busy();
  // The shelf's progress line while an import runs ("正在導入 37%"), else empty.
  static std::string statusLine();

 private:
  void finish(const FileDrop::Outcome& outcome);
  // Where the import leaves the screens: the shelf built again, the open book opened again.
  static void showImported(const std::string& id);
};

}  // namespace lantai
