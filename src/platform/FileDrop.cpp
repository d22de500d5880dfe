#include "platform/FileDrop.h"

#include <exception>

#include "base/Log.h"

namespace lantai {
namespace {

FileDrop::Handler& handler() {
  static FileDrop::Handler h;
  return h;
}

}  // namespace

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
