// The headless script parser on hostile text: a script either parses into commands the host can run as
// they stand (frame counts and times that the host's int frame counter holds, finite positions) or is
// refused with a ScriptError that names its line.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/hosts/headless/HeadlessHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using lantai::HeadlessHost;
  using Kind = HeadlessHost::Command::Kind;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    int lastLine = 0;
    for (const HeadlessHost::Command& c : HeadlessHost::parseScript(text, "fuzz")) {
      if (c.line <= lastLine) std::abort();
      lastLine = c.line;
      switch (c.kind) {
        case Kind::Frames:
          if (c.frames < 0) std::abort();
          break;
        case Kind::Wait:
        case Kind::Drag:
          if (!std::isfinite(c.seconds) || c.seconds < 0 || c.seconds * 30.0 > INT_MAX) std::abort();
          if (HeadlessHost::framesFor(c.seconds) < 1) std::abort();
          if (c.kind == Kind::Drag && !(std::isfinite(c.x2) && std::isfinite(c.y2))) std::abort();
          [[fallthrough]];
        case Kind::Tap:
          if (c.kind != Kind::Wait && !(std::isfinite(c.x1) && std::isfinite(c.y1))) std::abort();
          break;
        case Kind::Sleep:
          if (!std::isfinite(c.seconds) || c.seconds < 0 || c.seconds * 30.0 > INT_MAX) std::abort();
          break;
        case Kind::Key:
          if (c.key == lantai::KeyCode::None) std::abort();
          break;
        case Kind::Shot:
        case Kind::Drop:
          if (c.file.empty()) std::abort();
          break;
        case Kind::Type:
          if (c.text.empty()) std::abort();
          break;
        case Kind::Resize:
          if (!(c.x1 >= 16 && c.y1 >= 16 && c.x1 <= 16384 && c.y1 <= 16384)) std::abort();
          break;
      }
    }
  } catch (const lantai::ScriptError& e) {
    if (std::string(e.what()).rfind("fuzz:", 0) != 0) std::abort();
  }
  return 0;
}
