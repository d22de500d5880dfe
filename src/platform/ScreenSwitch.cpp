/*
 * Keeps a list of named controller factories, in the order they were added, and turns a name into
 * a queued switch. ScreenSwitch::load checks the name first, then gives Runtime and the caller the
 * same shared operation. It creates no controllers; those come from the factory when make is
 * called with the name.
 */
#include "platform/ScreenSwitch.h"

#include <stdexcept>
#include <utility>

#include "platform/Runtime.h"

namespace lantai {

namespace {
std::vector<std::pair<std::string, ScreenFactory>>& screens() {
  static std::vector<std::pair<std::string, ScreenFactory>> list;
  return list;
}
}  // namespace

std::shared_ptr<ScreenSwitch> ScreenSwitch::load(const std::string& name) {
  if (!ScreenRegistry::has(name)) throw std::runtime_error("Unknown screen: " + name);
  auto op = std::make_shared<ScreenSwitch>(name);
  Runtime::queueScreenSwitch(op);
  return op;
}

void ScreenRegistry::add(const std::string& name, ScreenFactory factory) {
  for (auto& [n, f] : screens()) {
    if (n == name) {
      // Replacing in place keeps the entry's position, so adding the opening screen again does not
      // change what first() returns.
      f = std::move(factory);
      return;
    }
  }
  screens().emplace_back(name, std::move(factory));
}

bool ScreenRegistry::has(const std::string& name) {
  for (const auto& entry : screens())
    if (entry.first == name) return true;
  return false;
}

std::string ScreenRegistry::first() {
  return screens().empty() ? std::string() : screens().front().first;
}

std::vector<std::string> ScreenRegistry::names() {
  std::vector<std::string> out;
  for (const auto& entry : screens()) out.push_back(entry.first);
  return out;
}

// A screen with an empty factory yields no controllers; an unknown name throws.
std::vector<std::unique_ptr<Controller>> ScreenRegistry::make(const std::string& name) {
  for (const auto& entry : screens())
    if (entry.first == name)
      return entry.second ? entry.second() : std::vector<std::unique_ptr<Controller>>{};
  throw std::runtime_error("Unknown screen: " + name);
}

void ScreenRegistry::clear() {
  screens().clear();
}

}  // namespace lantai
