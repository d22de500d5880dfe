/*
 * Reads and sets the window brightness through calls to the Android activity. A read prefers the
 * window's own value and falls back on the system setting, while a write is packed into a runnable
 * and handed to the user-interface thread.
 */
#include "shell/BrightnessCtrler.h"

#include <variant>

#include "base/Log.h"
#include "platform/JavaBridge.h"

namespace lantai {

namespace {

JObjectPtr currentActivity() {
  return std::get<JObjectPtr>(JavaBridge::findClass(JavaBridge::kPlayerClass)->get("currentActivity"));
}

JObjectPtr object(const JValue& v) {
  return std::get<JObjectPtr>(v);
}

// The host may deliver a number as float, double or int; a value of another type throws.
float number(const JValue& v) {
  if (const auto* f = std::get_if<float>(&v)) return *f;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<float>(*d);
  if (const auto* i = std::get_if<int>(&v)) return static_cast<float>(*i);
  throw JavaError("not a number");
}

}  // namespace

float BrightnessCtrler::brightness() {
  const JObjectPtr activity = currentActivity();
  const JObjectPtr window = object(activity->call("getWindow"));
  const JObjectPtr attributes = object(window->call("getAttributes"));
  const float value = number(attributes->get("screenBrightness"));
  // Android marks a window without its own brightness by a negative value.
  if (value >= 0) return value;
  try {
    const JObjectPtr resolver = object(activity->call("getContentResolver"));
    const JValue system = JavaBridge::findClass(JavaBridge::kSettingsSystemClass)
                              ->call("getInt", {resolver, std::string("screen_brightness")});
    // The factor is 1/256: a setting of 128 gives 0.5, and 255 gives about 0.996, so this path
    // stays just below 1.
    return number(system) * 0.00390625f;
  } catch (const std::exception& e) {
    // Without the system value the window simply follows the system: full brightness of the window.
    Log::error("brightness : {0}", e.what());
    return 1.0f;
  }
}

void BrightnessCtrler::setBrightness(float value) {
  const JObjectPtr activity = currentActivity();
  // Captured by copy, because the runnable may run after this method has returned.
  JRunnable apply = [activity, value] {
    const JObjectPtr window = object(activity->call("getWindow"));
    const JObjectPtr attributes = object(window->call("getAttributes"));
    attributes->set("screenBrightness", value);
    // Changing the attributes object alone does not update the window; handing it back applies the
    // value.
    window->call("setAttributes", {attributes});
  };
  activity->call("runOnUiThread", {apply});
}

}  // namespace lantai
