/*
 * Sets the frame rate limit at the start; in development builds update() counts frames over an
 * interval and onGUI() draws the latest result.
 */
#include "shell/ShowFpsEx.h"

#include "base/Format.h"
#include "platform/GuiEvent.h"
#include "platform/ImmediateGui.h"
#include "state/StaticData.h"

namespace lantai {

void ShowFpsEx::start() {
  Runtime::setTargetFrameRate(maxFps);
  frames = 0;
  lastInterval = Runtime::realtimeSinceStartup();
}

void ShowFpsEx::update() {
  if (!StaticData::isDebug()) return;
  ++frames;
  const double now = Runtime::realtimeSinceStartup();
  // Divides by the time really passed, not by the nominal interval: 61 frames in 1.02 seconds give
  // about 59.8.
  if (lastInterval + updateInterval < now) {
    fps = static_cast<float>(frames / (now - lastInterval));
    lastInterval = now;
    frames = 0;
  }
}

void ShowFpsEx::onGUI() {
  if (!StaticData::isDebug() || GuiEvent::current().type != EventType::Repaint) return;
  TextStyle& style = ImmediateGui::defaultLabelStyle();
  style.fontSize = 50;
  style.normal.textColor = Color::red();
  style.alignment = TextAnchor::MiddleCenter;
  ImmediateGui::label({0, 0, static_cast<float>(Runtime::screenWidth()), 50}, toText(fps), style);
  // The style is the shared default for labels, so the red must not stay in it.
  style.normal.textColor = Color::white();
}

}  // namespace lantai
