#include "platform/GuiEvent.h"

namespace lantai {

namespace {

Input::FrameState& state() {
  static Input::FrameState s;
  return s;
}

bool inRange(int button) {
  return button >= 0 && button < 3;
}

}  // namespace

GuiEvent& GuiEvent::current() {
  static GuiEvent e;
  return e;
}

Vec2 Input::mousePosition() {
  return state().mousePosition;
}
bool Input::getMouseButton(int button) {
  return inRange(button) && state().buttonHeld[button];
}
bool Input::getMouseButtonDown(int button) {
  return inRange(button) && state().buttonDown[button];
}
bool Input::getMouseButtonUp(int button) {
  return inRange(button) && state().buttonUp[button];
}
bool Input::getKeyDown(KeyCode key) {
  return state().keysDown.count(key) > 0;
}
bool Input::getKey(KeyCode key) {
  return state().keysHeld.count(key) > 0;
}

void Input::setFrameState(const FrameState& s) {
  state() = s;
}
const Input::FrameState& Input::frameState() {
  return state();
}

}  // namespace lantai
