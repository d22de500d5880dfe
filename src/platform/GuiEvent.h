#pragma once
// The current GUI event, the pointer and key state of the frame, and the text entry the hosts serve.
// GUI events carry top-left positions; the platform pointer position (Input::mousePosition) has its
// origin at the bottom-left, y up. A drag's delta is in the platform convention (y up), so
// `offset - delta.y` makes a list follow the finger.
#include <cstdint>
#include <set>
#include <string>

#include "base/Types.h"

namespace lantai {

enum class EventType {
  Layout,
  Repaint,
  MouseDown,
  MouseUp,
  MouseDrag,
  KeyDown,
  ScrollWheel,
  TextInput,
  Ignore
};

// Backspace is a key of its own only while a text entry takes the keyboard (elsewhere it is the back key,
// Escape); CtrlF and CtrlD are the two shortcuts of the reading screen. Back is the system's own back action
// where it is not the back key (the browser's): it leaves the screen rather than stepping back within it.
enum class KeyCode {
  None,
  Escape,
  Left,
  Right,
  PageUp,
  PageDown,
  Space,
  Up,
  Down,
  Enter,
  Backspace,
  CtrlF,
  CtrlD,
  Back
};

struct GuiEvent {
  EventType type = EventType::Ignore;
  Vec2 mousePosition;  // top-left origin, pixels
  Vec2 delta;          // drag movement since the last drag event, y up; wheel: y > 0 scrolls content up
  KeyCode keyCode = KeyCode::None;
  int button = 0;
  // TextInput: text typed (an input method's whole result, a paste), or with replaceText the entry's whole
  // new value (a browser's own input element keeps the value and its edits itself).
  std::string text;
  bool replaceText = false;

  // The event being processed by the current GUI pass.
  static GuiEvent& current();
};

// Pointer and key state as the runtime saw it at the start of this frame.
class Input {
 public:
  static Vec2 mousePosition();                 // bottom-left origin, y up, pixels
  static bool getMouseButton(int button);      // held
  static bool getMouseButtonDown(int button);  // went down this frame
  static bool getMouseButtonUp(int button);    // went up this frame
  static bool getKeyDown(KeyCode key);         // went down this frame
  static bool getKey(KeyCode key);             // held

  // Runtime side: the state for the frame about to run.
  struct FrameState {
    Vec2 mousePosition;  // bottom-left origin
    bool buttonHeld[3] = {false, false, false};
    bool buttonDown[3] = {false, false, false};
    bool buttonUp[3] = {false, false, false};
    std::set<KeyCode> keysDown;
    std::set<KeyCode> keysHeld;
  };
  static void setFrameState(const FrameState& state);
  static const FrameState& frameState();
};

// The text entry the app shows, as the hosts need to know it: a desktop host turns its text input on while
// one is shown, the web page lays its own input element over it (so that a phone's on-screen keyboard and
// input method work), and both send what is typed back as TextInput events. One entry at a time.
class TextInput {
 public:
  // App side (ImmediateGui::textField): the entry is drawn in this frame's repaint, at a screen rectangle
  // in pixels, holding the text.
  static void show(const Rect& screenRect, const std::string& text);
  // What typing made of the text: a later show with the same text is no change by the app.
  static void typed(const std::string& text);
  // Asks the host to give the entry the keyboard (the web page focuses its input element).
  static void requestFocus();
  // The runtime, before each repaint pass: an entry not drawn again is gone.
  static void beginRepaint();

  // Host side, after a frame.
  static bool shown();
  static const Rect& rect();
  static const std::string& text();
  // Counts the times the app set the entry's text itself (not by typing): a host keeping its own copy of
  // the value takes the text again when it changes.
  static uint64_t revision();
  // True once for every requestFocus.
  static bool takeFocusRequest();
  // Forgets everything (a new run).
  static void reset();
};

}  // namespace lantai
