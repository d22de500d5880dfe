#pragma once
// Switch to a named screen. The switch takes effect at the end of the frame in which it becomes ready:
// the old screen's controllers are destroyed (their close hooks run), then all the new screen's
// controllers are created (creation steps), then all of them start (start steps).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/AsyncOperation.h"

namespace lantai {

class Controller;

class ScreenSwitch : public AsyncOperation {
 public:
  const std::string& screenName() const { return mName; }
  // Starts a switch; unknown screen names raise std::runtime_error. Progress goes to 0.9 on the next frame
  // and to 1 when the switch is carried out.
  static std::shared_ptr<ScreenSwitch> load(const std::string& name);

  explicit ScreenSwitch(std::string name) : mName(std::move(name)) {}

 private:
  std::string mName;
};

// The screens of an app: a name and a factory that makes its controllers in screen order.
using ScreenFactory = std::function<std::vector<std::unique_ptr<Controller>>()>;

class ScreenRegistry {
 public:
  // Adds (or replaces) a screen. The first screen added is the one the app opens with.
  static void add(const std::string& name, ScreenFactory factory);
  static bool has(const std::string& name);
  static std::string first();
  static std::vector<std::string> names();
  static std::vector<std::unique_ptr<Controller>> make(const std::string& name);
  static void clear();
};

}  // namespace lantai
