#include "platform/FileDrop.h"

#include <exception>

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

void FileDrop::deliver(const std::string& path) {
  if (!handler()) {
    Log::info("file dropped and ignored: {0}", path);
    return;
  }
  try {
    handler()(path);
  } catch (const std::exception& e) {
    Log::error("dropped file {0}: {1}", path, e.what());
  }
}

}  // namespace lantai
