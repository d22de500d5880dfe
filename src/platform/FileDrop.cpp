/*
 * Passes dropped files from a host to the one handler the app has set, using function-local
 * statics that hold the handler, the chooser and the size limit. deliver wraps the sender's
 * callback before the handler sees it, so its own refusals and the handler's answers share one
 * path. The limit is only stored here; deliver does not check it.
 */
#include "platform/FileDrop.h"

#include <exception>
#include <memory>

#include "base/Files.h"
#include "base/Log.h"

namespace lantai {
namespace {

FileDrop::Handler& handler() {
  static FileDrop::Handler h;
  return h;
}

std::function<void()>& chooser() {
  static std::function<void()> c;
  return c;
}

uint64_t& limit() {
  static uint64_t n = 0;
  return n;
}

}  // namespace

void FileDrop::setChooser(std::function<void()> open) {
  chooser() = std::move(open);
}

bool FileDrop::canChoose() {
  return static_cast<bool>(chooser());
}

void FileDrop::choose() {
  if (chooser()) chooser()();
}

void FileDrop::setHandler(Handler h) {
  handler() = std::move(h);
}

void FileDrop::setSizeLimit(uint64_t bytes) {
  limit() = bytes;
}

uint64_t FileDrop::sizeLimit() {
  return limit();
}

void FileDrop::deliver(Drop drop) {
  // The sender hears once, whoever ends the drop.
  auto answered = std::make_shared<bool>(false);
  Done done = drop.done;
  // The flag is shared because std::function copies its lambda: if the handler answers and then
  // throws, the refusal below finds the flag set.
  drop.done = [answered, done](const Outcome& o) {
    if (*answered) return;
    *answered = true;
    if (done) done(o);
  };
  const std::string path = drop.path;
  Done refuse = drop.done;
  if (!handler()) {
    Log::info("file dropped and ignored: {0}", files::shown(path));
    refuse({"the reader takes no files now", {}, {}});
    return;
  }
  try {
    handler()(std::move(drop));
  } catch (const std::exception& e) {
    Log::error("dropped file {0}: {1}", files::shown(path), e.what());
    refuse({e.what(), {}, {}});
  }
}

}  // namespace lantai
