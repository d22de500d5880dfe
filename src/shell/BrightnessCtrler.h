#pragma once
// The brightness of the app's own window on the host, 0 (darkest) to 1 (brightest). Reads go to the host
// at every call; writes are carried out later on the host's user-interface thread, so a read right after a
// write may still see the old value. The system-wide setting is never changed.
namespace lantai {

class BrightnessCtrler {
 public:
  // The window's value, or the system setting (0..255, divided by 256) while the window has none.
  static float brightness();
  static void setBrightness(float value);
};

}  // namespace lantai
