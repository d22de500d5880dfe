/*
 * Holds process-wide GUI state behind static functions: the current event, the frame's pointer and
 * key snapshot, and a single text entry. Input queries read whatever setFrameState last stored, so
 * it has to run before them each frame. For the entry, beginRepaint marks it gone, show brings it
 * back, and the host reads the result afterwards.
 */
#include "platform/GuiEvent.h"

namespace lantai {

namespace {

Input::FrameState& state() {
  static Input::FrameState s;
  return s;
}

// Guards the three-element button arrays: a button outside 0 to 2 reads as not pressed instead of
// being used as an index.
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

namespace {

struct EntryState {
  bool shown = false;  // drawn in the last repaint
  Rect rect;
  std::string text;
  std::string known;  // the text as the host last had it from typing or from the app
  uint64_t revision = 0;
  bool focus = false;
};

EntryState& entry() {
  static EntryState e;
  return e;
}

}  // namespace

void TextInput::show(const Rect& screenRect, const std::string& text) {
  EntryState& e = entry();
  e.shown = true;
  e.rect = screenRect;
  // After typed("ab"), show("ab") leaves revision alone, while a following show("x") raises it,
  // which tells a host to replace its own copy.
  if (text != e.known) {
    e.known = text;
    ++e.revision;
  }
  e.text = text;
}

void TextInput::typed(const std::string& text) {
  entry().known = text;
}

void TextInput::requestFocus() {
  entry().focus = true;
}

void TextInput::beginRepaint() {
  entry().shown = false;
}

bool TextInput::shown() {
  return entry().shown;
}
const Rect& TextInput::rect() {
  return entry().rect;
}
const std::string& TextInput::text() {
  return entry().text;
}
uint64_t TextInput::revision() {
  return entry().revision;
}
bool TextInput::takeFocusRequest() {
  EntryState& e = entry();
  const bool f = e.focus;
  e.focus = false;
  return f;
}
void TextInput::reset() {
  entry() = EntryState();
}

}  // namespace lantai
