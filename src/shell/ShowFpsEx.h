#pragma once
// Sets the target frame rate when its screen starts and, in development builds, measures the frames per
// second and shows them in a strip across the top of the screen.
#include <cstdint>

#include "platform/Runtime.h"

namespace lantai {

class ShowFpsEx : public Controller {
 public:
  int32_t maxFps = 60;
  float updateInterval = 1;
  double lastInterval = 0;
  int32_t frames = 0;
  float fps = 0;

  ShowFpsEx() = default;
  ShowFpsEx(int32_t maxFps, float updateInterval) : maxFps(maxFps), updateInterval(updateInterval) {}

  void start() override;
  void update() override;
  void onGUI() override;
};

}  // namespace lantai
